// tests/cli/CliRunner.h
// Runs the tessary binary with arguments in a scratch folder and collects its status, standard
// output and standard error; reads files back for byte comparisons.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cli {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string text = ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// s between single quotes, for a command line. Built by appending: GCC 12 warns, wrongly, of
// overlapping copies where a literal is put before a temporary string.
inline std::string Quoted(const std::string& s) {
    std::string quoted = "'";
    quoted += s;
    quoted += '\'';
    return quoted;
}

// Single quotes around each argument; arguments hold no single quote.
inline RunResult RunTessary(const std::filesystem::path& folder, const std::string& arguments) {
    const std::filesystem::path errFile = folder / "stderr.txt";
    const std::string command = "cd '" + folder.string() + "' && '" TESSARY_CLI "' " + arguments +
                                " 2>'" + errFile.string() + "'";
    RunResult r;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadText(errFile);
    return r;
}

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ShipPicture() {
    return std::string(TESSARY_SOURCE_DIR) + "/Images/Ship.bmp";
}

}  // namespace cli
