/*
 * Defines the run's two accelerator sets, in which every flag starts false.
 */
#include "search/accelerators.hpp"

accelerator_set accelerators_chosen;
accelerator_set accelerators_on;
