// solve FILE SEED: a C++ host of either static archive (IPASIR with
// -DSOLVE_IPASIR, through the installed ipasir.h; its solves are seed 1's).
// It reads the formula with the standard library and prints "s SATISFIABLE"
// and the model as the program's v lines, so that the two can be compared.
// Its vectors, strings and streams are the standard library's inline code
// that the archives also hold.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#ifdef SOLVE_IPASIR
#include <ipasir.h>
#else
#include <brennik.h>
#endif

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int32_t seed = std::stoi(argv[2]);
    std::ifstream in(argv[1]);
    std::vector<int32_t> literals;
    int32_t vars = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == 'c') continue;
        std::istringstream words(line);
        if (line[0] == 'p') {
            std::string p, cnf;
            words >> p >> cnf >> vars;
            continue;
        }
        for (int32_t literal; words >> literal;) literals.push_back(literal);
    }
    if (vars == 0) return 2;

#ifdef SOLVE_IPASIR
    if (seed != 1) return 2;
    void* solver = ipasir_init();
    for (int32_t literal : literals) ipasir_add(solver, literal);
    if (ipasir_solve(solver) != 10) return 1;
    auto value = [solver](int32_t var) { return ipasir_val(solver, var); };
#else
    brennik_solver* solver = brennik_new();
    for (int32_t literal : literals) brennik_add(solver, literal);
    if (brennik_set_seed(solver, seed) != BRENNIK_OK || brennik_solve(solver) != BRENNIK_SATISFIABLE) return 1;
    auto value = [solver](int32_t var) { return brennik_value(solver, var); };
#endif
    std::vector<std::string> lines;
    std::string line;
    for (int32_t var = 1; var <= vars; ++var) {
        line += (line.empty() ? "" : " ") + std::to_string(value(var));
        if (var % 10 == 0) lines.push_back(std::move(line)), line.clear();
    }
    lines.push_back(line + (line.empty() ? "0" : " 0"));
    std::cout << "s SATISFIABLE\n";
    for (const std::string& l : lines) std::cout << l << '\n';
#ifdef SOLVE_IPASIR
    ipasir_release(solver);
#else
    brennik_delete(solver);
#endif
    return 0;
}
