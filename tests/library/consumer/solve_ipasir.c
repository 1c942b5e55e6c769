/* Solves the clauses 1 2, -1 2, 1 -2 through IPASIR: the only model is 1 2. */
#include <stdint.h>
#include <stdio.h>

#include <ipasir.h>

int main(void) {
    void* solver = ipasir_init();
    /* Each 0 closes the clause before it, so these nine numbers add three clauses. */
    const int32_t numbers[] = {1, 2, 0, -1, 2, 0, 1, -2, 0};
    for (unsigned i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) ipasir_add(solver, numbers[i]);
    const int result = ipasir_solve(solver);
    /* 10 is IPASIR's answer for satisfiable. A true literal's value is the literal itself, and &&
       asks for values only after a 10. */
    const int ok = result == 10 && ipasir_val(solver, 1) == 1 && ipasir_val(solver, 2) == 2;
    printf("%s: %d\n", ipasir_signature(), result);
    ipasir_release(solver);
    return ok ? 0 : 1;
}
