// tools/ResourceCompiler.cpp
// Build-time resource compiler: turns a list of image files into a C++ source that defines the
// module's table of RT_BITMAP blobs (platform/ResourceTable.h). A bitmap file loses its 14-byte
// file header, as resource compilers store bitmaps; any other file is stored whole.
//
// List file, one resource a line; blank lines and lines starting with ';' are skipped:
//   NAME  path/to/file.bmp     a named resource (names match without regard to ASCII case)
//   #123  path/to/file.bmp     the integer identifier 123 (1 to 65535)
// The path is the rest of the line; relative paths start at the list file's folder.
//
// Usage: tessary_rescomp LISTFILE OUTPUT.cpp
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t BMP_FILE_HEADER_BYTES = 14;
constexpr unsigned RT_BITMAP = 2;

struct Entry {
    std::string name;  // empty for an identifier
    unsigned id = 0;
    std::string path;
    std::vector<unsigned char> bytes;
};

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool Fail(const std::string& where, const std::string& why) {
    std::cerr << where << ": " << why << "\n";
    return false;
}

// "#" and 1 to 65535 in decimal.
bool ParseId(const std::string& token, unsigned* id) {
    if (token.size() < 2 || token.size() > 6) return false;
    unsigned value = 0;
    for (size_t i = 1; i < token.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(token[i]))) return false;
        value = value * 10 + unsigned(token[i] - '0');
    }
    if (value == 0 || value > 0xFFFF) return false;
    *id = value;
    return true;
}

bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-') {
            return false;
        }
    }
    return true;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// "BM", then after the 14-byte file header an info header of one of the known sizes: text that
// merely starts with "BM" stays whole.
bool IsBitmapFile(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < BMP_FILE_HEADER_BYTES + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const unsigned infoBytes = unsigned(bytes[14]) | unsigned(bytes[15]) << 8 |
                               unsigned(bytes[16]) << 16 | unsigned(bytes[17]) << 24;
    for (unsigned known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        if (infoBytes == known) return true;
    }
    return false;
}

bool ReadList(const std::string& listPath, std::vector<Entry>* entries) {
    std::ifstream in(listPath);
    if (!in) return Fail(listPath, "cannot be read");
    const size_t slash = listPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : listPath.substr(0, slash + 1);
    std::set<std::string> names;
    std::set<unsigned> ids;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = listPath + ":" + std::to_string(number);
        const std::string text = Trim(line);
        if (text.empty() || text[0] == ';') continue;
        size_t split = 0;
        while (split < text.size() && !std::isspace(static_cast<unsigned char>(text[split]))) {
            ++split;
        }
        Entry entry;
        const std::string token = text.substr(0, split);
        entry.path = Trim(text.substr(split));
        if (entry.path.empty()) return Fail(where, "a resource needs a file");
        if (token[0] == '#') {
            if (!ParseId(token, &entry.id)) return Fail(where, "identifier not in 1..65535");
            if (!ids.insert(entry.id).second) return Fail(where, "identifier listed twice");
        } else {
            if (!ValidName(token)) return Fail(where, "name of letters, digits, '_', '.', '-'");
            if (!names.insert(Upper(token)).second) return Fail(where, "name listed twice");
            entry.name = token;
        }
        if (entry.path[0] != '/') entry.path = folder + entry.path;
        if (!ReadFile(entry.path, &entry.bytes)) return Fail(where, entry.path + " cannot be read");
        if (IsBitmapFile(entry.bytes)) {
            entry.bytes.erase(entry.bytes.begin(), entry.bytes.begin() + BMP_FILE_HEADER_BYTES);
        }
        if (entry.bytes.empty()) return Fail(where, entry.path + " holds no data");
        if (entry.bytes.size() > 0xFFFFFFFFu) return Fail(where, entry.path + " is too large");
        entries->push_back(std::move(entry));
    }
    return true;
}

std::string Source(const std::vector<Entry>& entries) {
    std::ostringstream out;
    out << "// Generated by tessary_rescomp from a resource list. Do not edit.\n"
        << "#include \"platform/ResourceTable.h\"\n\nnamespace {\n\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        out << "alignas(4) const BYTE RESOURCE_BYTES_" << i << "[] = {";
        const auto& bytes = entries[i].bytes;
        for (size_t b = 0; b < bytes.size(); ++b) {
            if (b % 16 == 0) out << "\n   ";
            out << " " << unsigned(bytes[b]) << ",";
        }
        out << "\n};\n\n";
    }
    if (!entries.empty()) {
        out << "const ResourceRecord RESOURCES[] = {\n";
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            out << "    {" << RT_BITMAP << ", ";
            if (e.name.empty()) {
                out << "nullptr, " << e.id;
            } else {
                out << "\"" << e.name << "\", 0";
            }
            out << ", RESOURCE_BYTES_" << i << ", " << e.bytes.size() << "u},\n";
        }
        out << "};\n\nconst ModuleRecord MODULE = {RESOURCES, " << entries.size() << "};\n";
    } else {
        out << "const ModuleRecord MODULE = {nullptr, 0};\n";
    }
    out << "\n}  // namespace\n\nconst ModuleRecord* ModuleResourceTable() {\n"
        << "    return &MODULE;\n}\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tessary_rescomp LISTFILE OUTPUT.cpp\n";
        return 2;
    }
    std::vector<Entry> entries;
    if (!ReadList(argv[1], &entries)) return 1;
    const std::string source = Source(entries);
    // Written beside the output and renamed, so a failed run never leaves half a table behind.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << source;
        if (!out.flush()) {
            Fail(temporary, "cannot be written");
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        Fail(argv[2], "cannot be written");
        return 1;
    }
    return 0;
}
