"""The study tool behind brennik-experiment: formulas times seeds times
solvers, each run measured on the machine that makes it, one CSV row per
run, a summary and plots.

Modules, one per concern:
  cli      the command line and the order of the steps
  plan     seed ranges, solver templates, formula sets, the runs wanted
  outcome  a run's status from what the solver printed and its exit status
  cgroup   measurement in a cgroup v2 of the run's own, where one is delegated
  measure  one run (python3 -m brennik_study.measure), for GNU parallel and
           for the tasks of a Slurm job array
  local    the back end on GNU parallel
  slurm    the back end on a Slurm job array
  runs     runs.csv: reading, resuming, appending, merging
  report   the summary (PAR-2) and the plots
Nothing here imports matplotlib but report, so that a run starts quickly.
"""

ME = "brennik-experiment"
