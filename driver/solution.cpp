#include "driver/solution.hpp"

#include <string>

#include "instance/formula.hpp"
#include "search/check.hpp"
#include "search/state.hpp"

int32_t check_solution(solver& s, std::string& diagnostic) {
    const int32_t c = first_unsatisfied_clause(s);
    if (c < 0) return 1;
    const lit_entry* lits = s.f->clause_lit[c];
    std::string literals, values;
    // The second line holds the variables' values, not the truth of the literals: clause 1 -2
    // fails with "1 -2" above "0 1".
    for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
        if (lits[k].polarity == 0) literals += '-';
        literals += std::to_string(lits[k].var_index) + " ";
        values += std::to_string(s.cur_soln[lits[k].var_index]) + " ";
    }
    diagnostic += "clause " + std::to_string(c) + " is not satisfied\n" + literals + "\n" + values + "\n";
    return 0;
}

void append_solution(solver& s, std::string& text) {
    char digits[16];
    text += "v ";
    for (int32_t i = 1; i <= s.f->num_vars; ++i) {
        if (s.cur_soln[i] == 0) text += '-';
        int n = 0;
        for (int32_t x = i; x > 0; x /= 10) digits[n++] = static_cast<char>('0' + x % 10);
        while (n > 0) text += digits[--n];
        // Each tenth variable opens a new line at once, so 10 variables end in a line "v 0", as
        // does a formula with none.
        text += i % 10 == 0 ? "\nv " : " ";
    }
    text += "0\n";
}
