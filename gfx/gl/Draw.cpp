// gfx/gl/Draw.cpp
// The back buffer (a framebuffer of its own), the one shader pair that draws what the device's
// states describe, and what Clear, DrawPrimitiveUP and Present do once the device base has
// checked their arguments.
//
// Rows of the back buffer are stored top-down: the vertex shader turns y over, so OpenGL's row 0
// is the top row and winding as OpenGL sees it is the winding seen on the screen turned over.
#include <cstring>

#include "gfx/gl/Objects.h"
#include "platform/Display.h"

namespace gl {

namespace {

// Stage states beyond those gfx/D3D8.h names, with their values.
constexpr DWORD STAGE_ALPHAARG1 = 5;
constexpr DWORD STAGE_ALPHAARG2 = 6;
constexpr DWORD STAGE_ADDRESSU = 13;
constexpr DWORD STAGE_ADDRESSV = 14;
constexpr DWORD STAGE_MAGFILTER = 16;
constexpr DWORD STAGE_MINFILTER = 17;
constexpr DWORD STAGE_MIPFILTER = 18;
constexpr DWORD ADDRESS_MIRROR = 2, ADDRESS_CLAMP = 3, ADDRESS_BORDER = 4;  // wrap is 1
constexpr DWORD FILTER_POINT = 1, FILTER_LINEAR = 2;                        // none is 0

// Attribute locations 0, 1 and 2 are fixed here, and DrawTriangles feeds position, colour and
// coordinates to those same numbers, so a change on one side needs the other. The depth line maps
// z = 0 to -w and z = w to w.
const char* const VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec2 texCoord;
// world x view x projection for row vectors, handed over as it is stored: read column-major it
// is the transpose, which applied to a column vector gives the row-vector product.
uniform mat4 transform;
out vec4 colour;
out vec2 uv;
void main() {
    vec4 clip = transform * vec4(position, 1.0);
    // Depth runs from 0 to w here and from -w to w in OpenGL; rows run top-down.
    gl_Position = vec4(clip.x, -clip.y, 2.0 * clip.z - clip.w, clip.w);
    colour = diffuse;
    uv = texCoord;
}
)";

// Operations 2, 3 and 4 pick argument 1, argument 2 or their product; other values fall back to
// the vertex colour. The mask of 15 drops modifier bits from an argument. In the 16-bit cut a red
// of 200 becomes floor(200 / 8) = 25 and is written as 25/31, where plain rounding to five bits
// would give 24. Alpha is not cut.
const char* const FRAGMENT_SHADER = R"(#version 330 core
in vec4 colour;
in vec2 uv;
uniform sampler2D picture;
uniform bool textured;
uniform ivec3 colourStage;  // operation, argument 1, argument 2
uniform ivec3 alphaStage;
// 16-bit back buffers keep the top bits of each 8-bit channel; OpenGL would round instead.
uniform bool sixteenBit;
out vec4 result;
vec4 Argument(int argument, vec4 texel) {
    return (argument & 15) == 2 ? texel : colour;  // texture; diffuse and current are the same here
}
vec4 Combine(ivec3 stage, vec4 texel) {
    vec4 a = Argument(stage.y, texel);
    vec4 b = Argument(stage.z, texel);
    if (stage.x == 2) return a;
    if (stage.x == 3) return b;
    if (stage.x == 4) return a * b;
    return colour;
}
void main() {
    // Without a texture, sampling gives opaque white.
    vec4 texel = textured ? texture(picture, uv) : vec4(1.0);
    vec3 rgb = Combine(colourStage, texel).rgb;
    if (sixteenBit) rgb = floor(floor(rgb * 255.0 + 0.5) / vec3(8.0, 4.0, 8.0)) / vec3(31.0, 63.0, 31.0);
    result = vec4(rgb, Combine(alphaStage, texel).a);
}
)";

// Returns 0 when the source does not compile, with the shader object already deleted. A nonzero
// result belongs to the caller, who must delete it.
GLuint CompileShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Wrap and values with no case of their own all become GL_REPEAT.
GLint AddressMode(DWORD mode) {
    switch (mode) {
        case ADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case ADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case ADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_REPEAT;
    }
}

// OpenGL folds both filters into one setting. Without a mip filter the result is plain GL_LINEAR
// or GL_NEAREST, which samples the base level alone. A minify value other than linear counts as
// nearest.
GLint MinifyMode(DWORD min, DWORD mip) {
    const bool linear = min == FILTER_LINEAR;
    if (mip == FILTER_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == FILTER_LINEAR) return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return linear ? GL_LINEAR : GL_NEAREST;
}

// A list of 4 triangles takes 12 vertices, a strip or fan of 4 takes 6. Zero primitives would give
// 2 for a strip or fan, so DrawTriangles returns before asking.
uint32_t VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
    return type == D3DPT_TRIANGLELIST ? primitives * 3 : primitives + 2;
}

// The vertex formats drawn: a position, with or without a colour and one pair of coordinates.
constexpr DWORD FVF_XYZ_MASK = 0x00E;
// The masked bits hold the number of coordinate sets, so comparing masked values compares the
// counts: anything above D3DFVF_TEX1 means two sets or more.
constexpr DWORD FVF_TEXCOUNT_MASK = 0xF00;

}  // namespace

// Both names go straight into members, so whatever step fails afterwards, the destructor still
// finds and deletes them.
HRESULT Device::CreateFramebuffer(D3DFORMAT format, uint32_t width, uint32_t height) {
    MakeCurrent();
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colourBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    // A driver that cannot draw into 16-bit storage draws a 16-bit back buffer in 32 bits.
    const GLenum storages[2] = {format == D3DFMT_R5G6B5 ? GLenum(GL_RGB565) : GLenum(GL_RGBA8),
                                GL_RGBA8};
    bool complete = false;
    // Storage is replaced on the same renderbuffer in each pass, so the fallback needs no new
    // name. An allocation error ends the loop at once: the second storage is tried only when the
    // first was allocated but left the framebuffer incomplete.
    for (GLenum storage : storages) {
        glRenderbufferStorage(GL_RENDERBUFFER, storage, GLsizei(width), GLsizei(height));
        const HRESULT hr = ResultOf(TakeError(true));
        if (FAILED(hr)) return hr;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  colourBuffer);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete) break;
    }
    if (!complete) {
        // The result is ignored; the call drains pending errors so that a later check does not
        // blame another call for them.
        TakeError(false);
        return D3DERR_NOTAVAILABLE;
    }
    // Colours are cut to the back buffer's bits, never dithered.
    glDisable(GL_DITHER);
    // Fresh storage has undefined contents, so the back buffer starts as opaque black.
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The requested format is kept even when the storage fell back to 32 bits. ClearTarget and the
    // shader go by this field, so colours are still cut to 5-6-5 steps.
    backBufferFormat = format;
    backBufferWidth = width;
    backBufferHeight = height;
    return ResultOf(TakeError(false));
}

// Relies on the context CreateFramebuffer made current just before. If either shader fails, the
// program stays 0 and the link check below reports the failure.
HRESULT Device::CreatePipeline() {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, VERTEX_SHADER);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    if (vertex && fragment) {
        pipeline.program = glCreateProgram();
        glAttachShader(pipeline.program, vertex);
        glAttachShader(pipeline.program, fragment);
        glLinkProgram(pipeline.program);
    }
    // Deleting an attached shader only marks it; it lives on until the program goes, so the linked
    // program is unaffected.
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    if (pipeline.program) glGetProgramiv(pipeline.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        TakeError(false);
        return D3DERR_NOTAVAILABLE;
    }
    Pipeline& p = pipeline;
    // Locations stay fixed once a program is linked, so they are looked up once here and reused by
    // ApplyStates for each draw.
    p.transform = glGetUniformLocation(p.program, "transform");
    p.textured = glGetUniformLocation(p.program, "textured");
    p.colourStage = glGetUniformLocation(p.program, "colourStage");
    p.alphaStage = glGetUniformLocation(p.program, "alphaStage");
    p.picture = glGetUniformLocation(p.program, "picture");
    p.sixteenBit = glGetUniformLocation(p.program, "sixteenBit");
    glGenVertexArrays(1, &p.vertexArray);
    glGenBuffers(1, &p.vertexBuffer);
    glGenSamplers(1, &p.sampler);
    return ResultOf(TakeError(false));
}

HRESULT Device::ClearTarget(DWORD count, const D3DRECT* rects, D3DCOLOR color) {
    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const float alpha = float(color >> 24) / 255.0f;
    // For a green of 0x80, the shift by 10 leaves 0x80 >> 2 = 32, handed over as 32/63. This
    // matches the cut the fragment shader makes, so a cleared area and a drawn one of the same
    // colour agree.
    if (backBufferFormat == D3DFMT_R5G6B5) {
        // The top bits of each channel, as exact fractions of the 16-bit steps.
        glClearColor(float(color >> 19 & 0x1F) / 31.0f, float(color >> 10 & 0x3F) / 63.0f,
                     float(color >> 3 & 0x1F) / 31.0f, alpha);
    } else {
        glClearColor(float(color >> 16 & 0xFF) / 255.0f, float(color >> 8 & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f, alpha);
    }
    if (count == 0) {
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        // glClear ignores the viewport but obeys the scissor box. The test must be off again after
        // the loop, or later draws would be clipped to the last rectangle.
        glEnable(GL_SCISSOR_TEST);
        for (DWORD i = 0; i < count; ++i) {
            // Rectangles are in rows from the top, and so is the back buffer.
            const LONG x1 = rects[i].x1 < 0 ? 0 : rects[i].x1;
            const LONG y1 = rects[i].y1 < 0 ? 0 : rects[i].y1;
            // Skips empty, inverted and wholly off-screen rectangles to the left or above, which
            // also keeps negative sizes from glScissor, where they are an error. With x1 = -10 and
            // x2 = 20 the box starts at 0 and is 20 wide. A box reaching past the right or bottom
            // edge needs no cut, as OpenGL clips it.
            if (rects[i].x2 <= x1 || rects[i].y2 <= y1) continue;
            glScissor(GLint(x1), GLint(y1), GLsizei(rects[i].x2 - x1), GLsizei(rects[i].y2 - y1));
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    return ResultOf(TakeError(false));
}

// Hands the device's states to OpenGL afresh for each draw, with no record of what was set before.
// The caller must have made the context current and sent the bound texture's pending levels.
void Device::ApplyStates() {
    const Pipeline& p = pipeline;
    glUseProgram(p.program);
    const D3DMATRIX all = state.WorldViewProjection();
    glUniformMatrix4fv(p.transform, 1, GL_FALSE, &all.m[0][0]);

    // Only stage 0 is read; the states of later stages have no effect on the picture.
    const DWORD* stage = state.stageStates[0];
    glUniform3i(p.colourStage, GLint(stage[D3DTSS_COLOROP]), GLint(stage[D3DTSS_COLORARG1]),
                GLint(stage[D3DTSS_COLORARG2]));
    glUniform3i(p.alphaStage, GLint(stage[D3DTSS_ALPHAOP]), GLint(stage[STAGE_ALPHAARG1]),
                GLint(stage[STAGE_ALPHAARG2]));
    const TextureCore* bound = textures[0];
    // Cube and volume textures, and those without an OpenGL name, draw as if nothing were bound:
    // the shader then takes opaque white as the texel.
    const bool textured = bound && bound->type == D3DRTYPE_TEXTURE && bound->name != 0;
    glUniform1i(p.textured, textured ? 1 : 0);
    glUniform1i(p.picture, 0);
    glUniform1i(p.sixteenBit, backBufferFormat == D3DFMT_R5G6B5 ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textured ? bound->name : 0);
    // A sampler object overrides the texture's own filter and wrap settings, so the stage states
    // apply without altering the texture.
    glBindSampler(0, p.sampler);
    glSamplerParameteri(p.sampler, GL_TEXTURE_WRAP_S, AddressMode(stage[STAGE_ADDRESSU]));
    glSamplerParameteri(p.sampler, GL_TEXTURE_WRAP_T, AddressMode(stage[STAGE_ADDRESSV]));
    glSamplerParameteri(p.sampler, GL_TEXTURE_MAG_FILTER,
                        stage[STAGE_MAGFILTER] == FILTER_LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(p.sampler, GL_TEXTURE_MIN_FILTER,
                        MinifyMode(stage[STAGE_MINFILTER], stage[STAGE_MIPFILTER]));

    // Front faces turn clockwise on the screen, which OpenGL sees turned over.
    const DWORD cull = state.renderStates[D3DRS_CULLMODE];
    // With GL_CCW as front, a triangle clockwise on the screen is a front face, so D3DCULL_CCW
    // drops back faces and D3DCULL_CW front ones. Other values draw both sides.
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    // The framebuffer has a colour attachment only, and each drawn pixel replaces the old one.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

HRESULT Device::DrawTriangles(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                              UINT vertexStride) {
    const DWORD fvf = state.vertexShader;
    const bool hasColour = (fvf & D3DFVF_DIFFUSE) != 0;
    const bool hasTexCoord = (fvf & FVF_TEXCOUNT_MASK) == D3DFVF_TEX1;
    // Position is three floats. With a colour and one coordinate pair a vertex needs 12 + 4 + 8 =
    // 24 bytes; without the colour, 20.
    const UINT vertexBytes = 12 + (hasColour ? 4 : 0) + (hasTexCoord ? 8 : 0);
    // Refuses pretransformed positions, normals and more than one coordinate set, since their
    // bytes would shift the offsets used below.
    if ((fvf & FVF_XYZ_MASK) != D3DFVF_XYZ ||
        (fvf & ~(FVF_XYZ_MASK | D3DFVF_DIFFUSE | FVF_TEXCOUNT_MASK)) != 0 ||
        (fvf & FVF_TEXCOUNT_MASK) > D3DFVF_TEX1) {
        return D3DERR_INVALIDCALL;
    }
    // A larger stride is fine: the extra bytes at the end of each vertex are skipped.
    if (vertexStride < vertexBytes) return D3DERR_INVALIDCALL;
    // Comes after the format checks, so an empty draw with a bad format still fails.
    if (primitiveCount == 0) return D3D_OK;

    MakeCurrent();
    // Levels whose upload failed earlier get another try here; if that fails too, the draw stops
    // before touching the back buffer.
    if (textures[0]) {
        const HRESULT hr = textures[0]->SendPendingLevels();
        if (FAILED(hr)) return hr;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, GLsizei(backBufferWidth), GLsizei(backBufferHeight));
    ApplyStates();
    const uint32_t vertices = VertexCount(type, primitiveCount);
    glBindVertexArray(pipeline.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, pipeline.vertexBuffer);
    // OpenGL copies the vertices during this call, so the caller may reuse its memory on return.
    // The size is multiplied in 64 bits to keep count times stride from wrapping at 32.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uint64_t(vertices) * vertexStride), vertexData,
                 GL_STREAM_DRAW);
    const GLsizei stride = GLsizei(vertexStride);
    // With a buffer bound, the pointer argument is a byte offset into it, so null means the start
    // of the vertex.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    uintptr_t offset = 12;
    if (hasColour) {
        // D3DCOLOR is the bytes B, G, R, A.
        glEnableVertexAttribArray(1);
        // GL_BGRA puts the bytes back in red, green, blue, alpha order, and GL_TRUE scales 0 to
        // 255 into 0.0 to 1.0.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offset));
        offset += 4;
    } else {
        // The vertex array remembers enabled attributes between draws, so a colour array from an
        // earlier draw must be switched off. The constant white then leaves a texture unchanged
        // when the two are multiplied.
        glDisableVertexAttribArray(1);
        glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (hasTexCoord) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
    } else {
        glDisableVertexAttribArray(2);
        glVertexAttrib2f(2, 0.0f, 0.0f);
    }
    const GLenum mode = type == D3DPT_TRIANGLELIST    ? GL_TRIANGLES
                        : type == D3DPT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP
                                                      : GL_TRIANGLE_FAN;
    glDrawArrays(mode, 0, GLsizei(vertices));
    // One check covers the buffer upload and the draw, so together they count as a single
    // allocation for FailNthAllocation.
    return ResultOf(TakeError(true));
}

bool Device::ReadBackBuffer(uint32_t* pixels, uint32_t width, uint32_t height) {
    // The caller's buffer must hold width x height pixels; only an exact match with the back
    // buffer is read.
    if (width != backBufferWidth || height != backBufferHeight) return false;
    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Pack settings belong to the context, which a program may also use, so they are set before
    // each read. Row length 0 means rows follow each other without gaps. Row 0 is the top row
    // already, so no flip is needed.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Read as 32-bit 0xAARRGGBB words; alpha is not part of the picture.
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixels);
    if (TakeError(false) != GL_NO_ERROR) return false;
    const size_t count = size_t(width) * height;
    for (size_t i = 0; i < count; ++i) pixels[i] &= 0x00FFFFFFu;
    return true;
}

// The read-back buffer was allocated in CreateBackBuffer for the same width and height, so the
// frame fits it exactly.
HRESULT Device::PresentTo(HWND target) {
    MakeCurrent();
    if (!target) {
        // Headless: the frame is finished where it is.
        glFlush();
        return ResultOf(TakeError(false));
    }
    // The platform's windows are not OpenGL windows: the finished frame is read back and shown
    // (scaled, and paced) by the platform as the software runtime's frames are.
    if (!ReadBackBuffer(presentPixels.get(), backBufferWidth, backBufferHeight)) {
        return D3DERR_DEVICELOST;
    }
    // The last argument is the row pitch in bytes: a 640-pixel row of 32-bit pixels is 2560.
    if (!PresentToWindow(target, presentPixels.get(), backBufferWidth, backBufferHeight,
                         backBufferWidth * 4)) {
        return D3DERR_DEVICELOST;
    }
    return D3D_OK;
}

}  // namespace gl
