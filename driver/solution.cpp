#include "driver/solution.hpp"

#include <string>

#include "driver/output.hpp"
#include "instance/store.hpp"
#include "search/state.hpp"

int32_t verify_sol() {
    for (int32_t c = 0; c < num_clauses; ++c) {
        const lit_entry* lits = clause_lit[c];
        bool satisfied = false;
        for (int32_t k = 0; k < clause_lit_count[c] && !satisfied; ++k)
            satisfied = cur_soln[lits[k].var_index] == lits[k].polarity;
        if (satisfied) continue;

        emit("clause " + std::to_string(c) + " is not satisfied");
        std::string literals, values;
        for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
            if (lits[k].polarity == 0) literals += '-';
            literals += std::to_string(lits[k].var_index) + " ";
            values += std::to_string(cur_soln[lits[k].var_index]) + " ";
        }
        emit(literals);
        emit(values);
        return 0;
    }
    return 1;
}

void print_solution() {
    std::string line = "v ";
    for (int32_t i = 1; i <= num_vars; ++i) {
        if (cur_soln[i] == 0) line += '-';
        line += std::to_string(i);
        if (i % 10 == 0) {
            emit(line);
            line = "v ";
        } else {
            line += ' ';
        }
    }
    line += '0';
    emit(line);
}
