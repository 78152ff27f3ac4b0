# tests/pixel/dxt_fit_model.py
# A step-by-step model of the DXT1 colour fit, every operation rounded to single precision,
# written apart from the C++ encoder. It produced the table of DxtEncodersTest's model test:
#   python3 dxt_fit_model.py 7 5000   (the first 14 "fit" and the first 10 "clipped" lines)
import struct, math, random, sys
def f(x): return struct.unpack('<f', struct.pack('<f', x))[0]
def fb(u): return struct.unpack('<f', struct.pack('<I', u))[0]
R255=fb(0x3B808081); W=[fb(0x3DA7EF9E), fb(0x3F1C01A3), fb(0x3E9E00D2)]
def ch(c,k): return (c>>(8*k))&255
def pack(c): return ((ch(c,2)>>3)<<11)|((ch(c,1)>>2)<<5)|(ch(c,0)>>3)
def unpack(v):
    r5=(v>>11)&31; g6=(v>>5)&63; b5=v&31
    return (((r5<<3)|(r5>>2))<<16)|(((g6<<2)|(g6>>4))<<8)|((b5<<3)|(b5>>2))
def wt(c): return [f(f(float(ch(c,k))*W[k])*R255) for k in range(3)]
def dot(a,b): return f(f(f(a[0]*b[0])+f(a[1]*b[1]))+f(a[2]*b[2]))
def solid(px,mask):
    col=px[0]; idx=0
    if mask!=0xFFFF:
        for i in range(16):
            if mask>>i&1: col=px[i]
            else: idx|=3<<(2*i)
    p=pack(col); return (p,p,idx,'solid')
def color(px,lo,hi,clipinfo=None):
    mask=0;cnt=0
    for i in range(16):
        tr=all(ch(lo,k)<=ch(px[i],k)<=ch(hi,k) for k in range(3))
        if not tr: mask|=1<<i; cnt+=1
    if cnt==0: return (0,0xFFFF,0xFFFFFFFF,'empty')
    if all((p&0xFFFFFF)==(px[0]&0xFFFFFF) for p in px): return solid(px,mask)
    pts=[wt(p) for p in px]
    mean=[0.0]*3
    for i in range(16):
        if mask>>i&1:
            for k in range(3): mean[k]=f(mean[k]+pts[i][k])
    rc=f(1.0/cnt); mean=[f(m*rc) for m in mean]
    pts=[[f(p[k]-mean[k]) for k in range(3)] for p in pts]
    C=[[0.0]*3 for _ in range(3)]
    for i in range(16):
        if mask>>i&1:
            for a in range(3):
                for b in range(3): C[a][b]=f(C[a][b]+f(pts[i][a]*pts[i][b]))
    def sq(M): return [[f(f(f(M[i][0]*M[0][j])+f(M[i][1]*M[1][j]))+f(M[i][2]*M[2][j])) for j in range(3)] for i in range(3)]
    for _ in range(9):
        C=sq(sq(C)); tr=f(f(C[0][0]+C[1][1])+C[2][2])
        if tr==0: return solid(px,mask)
        s=f(3.0/tr); C=[[f(C[a][b]*s) for b in range(3)] for a in range(3)]
    j=0
    if C[1][1]>C[j][j]: j=1
    if C[2][2]>C[j][j]: j=2
    root=f(math.sqrt(C[j][j])); axis=[f(C[k][j]/root) for k in range(3)]
    l2=dot(axis,axis)
    if l2==0: return solid(px,mask)
    tmin=99999.0; tmax=-99999.0
    for i in range(16):
        if mask>>i&1:
            t=f(dot(axis,pts[i])/l2)
            if t<tmin: tmin=t
            if t>tmax: tmax=t
    e0=[f(mean[k]+f(tmin*axis[k])) for k in range(3)]
    e1=[f(mean[k]+f(tmax*axis[k])) for k in range(3)]
    clipped=False
    def move(p,q,k,tg):
        s=f(f(tg-p[k])/f(q[k]-p[k]))
        for i in range(3): p[i]=f(p[i]+f(s*f(q[i]-p[i])))
        p[k]=tg
    for k in range(3):
        b0=e0[k]<0; b1=e1[k]<0
        if b0 and not b1: move(e0,e1,k,0.0); clipped=True
        if b1 and not b0: move(e1,e0,k,0.0); clipped=True
        a0=e0[k]>W[k]; a1=e1[k]>W[k]
        if a0 and not a1: move(e0,e1,k,W[k]); clipped=True
        if a1 and not a0: move(e1,e0,k,W[k]); clipped=True
    def q(e):
        c=0
        for k in range(3):
            v=int(f(f(e[k]/W[k])*255.0)); v=max(0,min(255,v)); c|=v<<(8*k)
        return c
    c0=pack(q(e0)); c1=pack(q(e1))
    if (cnt==16 and c0<=c1) or (cnt<16 and c0>c1): c0,c1=c1,c0
    P=wt(unpack(c0)); Q=wt(unpack(c1)); pq=[f(Q[k]-P[k]) for k in range(3)]
    d2=dot(pq,pq)
    if d2==0 and cnt==16: return solid(px,mask)
    idx=0
    for i in range(16):
        ix=3
        if mask>>i&1:
            ix=0
            if d2!=0:
                x=wt(px[i]); t=f(dot(pq,[f(x[k]-P[k]) for k in range(3)])/d2)
                if cnt==16:
                    b=math.floor(f(4.0*t)); ix=[0,2,3,1][max(0,min(3,b))]
                else:
                    b=math.floor(f(3.0*t)); ix=[0,2,1][max(0,min(2,b))]
        idx|=ix<<(2*i)
    return (c0,c1,idx,'clipped' if clipped else 'fit')
def dxt1(px):
    px=list(px)
    if all((p>>24)>=128 for p in px): return color(px,0xFFFFFF,0)
    key=0
    while any((p>>24)>=128 and (p&0xFFFFFF)==key for p in px): key+=1
    px=[p if (p>>24)>=128 else key for p in px]
    return color(px,key,key)
if __name__=='__main__':
    rnd=random.Random(int(sys.argv[1]) if len(sys.argv)>1 else 1)
    n=int(sys.argv[2]) if len(sys.argv)>2 else 8
    for _ in range(n):
        kind=rnd.randrange(3)
        if kind==0: px=[rnd.getrandbits(32) for _ in range(16)]
        elif kind==1: px=[0xFF000000|rnd.getrandbits(24) for _ in range(16)]
        else:
            a=rnd.getrandbits(24); b=rnd.getrandbits(24)
            px=[(rnd.choice([0xFF,0x40])<<24)|(a if rnd.random()<0.5 else b)^rnd.getrandbits(3) for _ in range(16)]
        r=dxt1(px)
        print(' '.join('0x%08X'%p for p in px), '%04X %04X %08X'%r[:3], r[3])
