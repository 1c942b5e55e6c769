/*
 * Hands the command line to run_solver and returns its status.
 */
#include "driver/run.hpp"

int main(int argc, char** argv) { return run_solver(argc, argv); }
