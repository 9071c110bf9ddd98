// Helpers shared by the tests: scratch directories, whole-file reads and
// runs of the built program in a scratch directory.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

namespace fs = std::filesystem;

// A fresh directory under the system temp dir, removed on destruction.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "fem2d-test-XXXXXX").string();
        char* p = mkdtemp(tmpl.data());
        path = p ? fs::path(p) : fs::path();
    }
    ~TempDir() { std::error_code ec; fs::remove_all(path, ec); }
    fs::path operator/(const std::string& f) const { return path / f; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream f(path / name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) const { return fs::exists(path / name); }
};

struct RunResult {
    int status = -1;     // exit status of the program
    std::string out;     // standard output (console)
    std::string err;     // standard error
};

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

// Runs the built program in `dir` with standard input at its end (as in CI).
inline RunResult run_program(const TempDir& dir) {
    std::string cmd = "cd '" + dir.path.string() + "' && '" FEM2D_EXE "' </dev/null >stdout.txt 2>stderr.txt";
    int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = dir.read("stdout.txt");
    r.err = dir.read("stderr.txt");
    return r;
}

// Runs a command line (a tool of the build) in `dir`; returns its exit status.
inline int run_in(const TempDir& dir, const std::string& command) {
    std::string cmd = "cd '" + dir.path.string() + "' && " + command + " </dev/null";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace testutil
