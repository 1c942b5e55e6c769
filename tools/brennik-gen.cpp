// Seeded formula generator for examples, tests and benchmarks.
//
//   brennik-gen uniform K N M SEED   uniform random K-SAT, distinct variables per clause
//   brennik-gen planted K N M SEED   the same, but every clause is satisfied by a hidden assignment
//   brennik-gen mixed N M SEED       planted, clause lengths drawn from 2 to 4
//   brennik-gen parity N SEED        planted chain of 3-variable XORs, in 3-literal clauses
//
// Output goes to standard output. The generator is ours and independent of
// the solver's random source.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

std::mt19937_64 rng;

int draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

std::vector<int> hidden;

void clause(int k, int n, bool planted, std::string& out) {
    std::vector<int> vars;
    while (static_cast<int>(vars.size()) < k) {
        int v = draw(1, n);
        bool dup = false;
        for (int u : vars) dup |= u == v;
        if (!dup) vars.push_back(v);
    }
    for (;;) {
        std::vector<int> lits;
        bool sat = false;
        for (int v : vars) {
            int lit = draw(0, 1) ? v : -v;
            sat |= (lit > 0) == (hidden[v] == 1);
            lits.push_back(lit);
        }
        if (planted && !sat) continue;
        for (int lit : lits) out += std::to_string(lit) + " ";
        out += "0\n";
        return;
    }
}

int usage() {
    std::fprintf(stderr, "usage: brennik-gen uniform|planted K N M SEED | mixed N M SEED | parity N SEED\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string kind = argv[1];
    std::string out;
    if ((kind == "uniform" || kind == "planted") && argc == 6) {
        int k = std::atoi(argv[2]), n = std::atoi(argv[3]), m = std::atoi(argv[4]);
        rng.seed(std::strtoull(argv[5], nullptr, 10));
        if (k < 1 || n < k || m < 0) return usage();
        hidden.assign(n + 1, 0);
        for (int v = 1; v <= n; ++v) hidden[v] = draw(0, 1);
        std::printf("c %s random %d-SAT, seed %s\np cnf %d %d\n", kind.c_str(), k, argv[5], n, m);
        for (int i = 0; i < m; ++i) {
            clause(k, n, kind == "planted", out);
            if (out.size() > (1 << 20)) std::fputs(out.c_str(), stdout), out.clear();
        }
    } else if (kind == "mixed" && argc == 5) {
        int n = std::atoi(argv[2]), m = std::atoi(argv[3]);
        rng.seed(std::strtoull(argv[4], nullptr, 10));
        if (n < 4 || m < 0) return usage();
        hidden.assign(n + 1, 0);
        for (int v = 1; v <= n; ++v) hidden[v] = draw(0, 1);
        std::printf("c planted mixed 2- to 4-SAT, seed %s\np cnf %d %d\n", argv[4], n, m);
        for (int i = 0; i < m; ++i) {
            clause(draw(2, 4), n, true, out);
            if (out.size() > (1 << 20)) std::fputs(out.c_str(), stdout), out.clear();
        }
    } else if (kind == "parity" && argc == 4) {
        // x[i] xor x[i+1] xor x[i+2] = b[i], each as the four 3-literal
        // clauses that exclude the wrong parities; b from a hidden assignment.
        int n = std::atoi(argv[2]);
        rng.seed(std::strtoull(argv[3], nullptr, 10));
        if (n < 3) return usage();
        hidden.assign(n + 1, 0);
        for (int v = 1; v <= n; ++v) hidden[v] = draw(0, 1);
        std::printf("c planted parity chain, seed %s\np cnf %d %d\n", argv[3], n, 4 * (n - 2));
        for (int i = 1; i + 2 <= n; ++i) {
            int b = hidden[i] ^ hidden[i + 1] ^ hidden[i + 2];
            for (int mask = 0; mask < 8; ++mask) {
                int parity = (mask & 1) ^ ((mask >> 1) & 1) ^ ((mask >> 2) & 1);
                if (parity == b) continue; // this assignment is allowed
                // exclude assignment mask: literal is true unless the variable takes mask's value
                for (int j = 0; j < 3; ++j) out += std::to_string((mask >> j) & 1 ? -(i + j) : (i + j)) + " ";
                out += "0\n";
            }
        }
    } else {
        return usage();
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}
