/* solve FILE SEED: prints "s SATISFIABLE", the model and the step line as
 * the program does, so that the two can be compared. */
#include <stdio.h>
#include <stdlib.h>

#include <brennik.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    brennik_solver* s = brennik_new();
    if (s == NULL) return 2;
    if (brennik_read_file(s, argv[1]) != BRENNIK_OK || brennik_set_seed(s, atoi(argv[2])) != BRENNIK_OK) {
        fprintf(stderr, "%s\n", brennik_error_message(s));
        return 1;
    }
    if (brennik_solve(s) != BRENNIK_SATISFIABLE) return 1;
    printf("s SATISFIABLE\n");
    for (int32_t v = 1; v <= brennik_num_vars(s); ++v) printf("%d%s", brennik_value(s, v), v % 10 == 0 ? "\n" : " ");
    printf("0\nc solveSteps = %lld tries + %lld steps\n", (long long)brennik_tries(s) - 1,
           (long long)brennik_steps(s));
    brennik_delete(s);
    return 0;
}
