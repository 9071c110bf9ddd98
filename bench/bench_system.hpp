// A deformation system written to a file by bench_solver and read by both
// solver benchmarks, so that the solver layer and the direct CHOLMOD program
// work on the very same matrix. Binary, native byte order:
//   int32 neq, int32 npm, int64 nnz,
//   int32 iad[neq+1], int32 jad[nnz], double ad[nnz],
//   int32 nlr[neq] (total degree of freedom of each equation), double rhs[neq].
#pragma once
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

struct SystemFile {
    int neq = 0, npm = 0;
    std::int64_t nnz = 0;
    std::vector<int> iad, jad, nlr;
    std::vector<double> ad, rhs;
};

inline void write_system(const std::string& path, const SystemFile& s) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fwrite(&s.neq, sizeof s.neq, 1, f);
    std::fwrite(&s.npm, sizeof s.npm, 1, f);
    std::fwrite(&s.nnz, sizeof s.nnz, 1, f);
    std::fwrite(s.iad.data(), sizeof(int), s.iad.size(), f);
    std::fwrite(s.jad.data(), sizeof(int), s.jad.size(), f);
    std::fwrite(s.ad.data(), sizeof(double), s.ad.size(), f);
    std::fwrite(s.nlr.data(), sizeof(int), s.nlr.size(), f);
    std::fwrite(s.rhs.data(), sizeof(double), s.rhs.size(), f);
    std::fclose(f);
}

// Reads the file into the caller's containers (anything with resize(n) and
// data(), so the project's arrays are filled without a copy).
template <class IntVec, class DblVec>
void read_system(const std::string& path, int& neq, int& npm, std::int64_t& nnz, IntVec& iad, IntVec& jad,
                 DblVec& ad, IntVec& nlr, DblVec& rhs) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot read " + path);
    auto get = [&](void* p, std::size_t size, std::size_t n) {
        if (n && std::fread(p, size, n, f) != n) throw std::runtime_error("short file " + path);
    };
    get(&neq, sizeof neq, 1);
    get(&npm, sizeof npm, 1);
    get(&nnz, sizeof nnz, 1);
    iad.resize(neq + 1);
    jad.resize(nnz);
    ad.resize(nnz);
    nlr.resize(neq);
    rhs.resize(neq);
    get(iad.data(), sizeof(int), static_cast<std::size_t>(neq) + 1);
    get(jad.data(), sizeof(int), static_cast<std::size_t>(nnz));
    get(ad.data(), sizeof(double), static_cast<std::size_t>(nnz));
    get(nlr.data(), sizeof(int), static_cast<std::size_t>(neq));
    get(rhs.data(), sizeof(double), static_cast<std::size_t>(neq));
    std::fclose(f);
}

}  // namespace bench
