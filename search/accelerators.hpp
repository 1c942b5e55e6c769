// The optional accelerators: structures that make a step cheaper on some
// formulas and change no choice, draw or stack position. choose_accelerators()
// decides once per run, when the strategies are bound, which ones the run
// may use; the flips and picks then read only accelerators_on.
//
//   neighbor_rows    the flip's neighbour pass over a row of flags per
//                    variable instead of its list; on for the whole run
//   candidate_tree   a tree over the candidate set's positions for the
//                    3-SAT rule's first stage and the flip's clean-up; on
//                    while the set is large
//   aspiration_tree  a tree over the unsatisfied-variable set's positions
//                    for the 3-SAT rule's aspiration stage; on while that
//                    set is large, and the flip then notes what it changes
//   prefetch         the 3-SAT flip asks for its variable's clause records
//                    and its neighbours' records before it reads any, the
//                    long-clause flip for its clauses' counts and masks, so
//                    that their misses overlap; on for the whole run where
//                    they far exceed the caches
//   clause_neighbors the 3-SAT flip reads a variable's neighbours off the
//                    records of its clauses (of at most three literals)
//                    instead of a list:
//                    where the formula has no lists (instance/formula.hpp);
//                    on for the whole run
#pragma once

struct accelerator_set {
    bool neighbor_rows = false;
    bool candidate_tree = false;
    bool aspiration_tree = false;
    bool prefetch = false;
    bool clause_neighbors = false;
};
