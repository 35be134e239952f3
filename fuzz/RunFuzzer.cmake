# cmake -DFUZZER=<program> -DSEEDS=<seed folder> -DWORK=<scratch folder>
#       -DRUNS=<n> -DSECONDS=<n> [-DDICT=<dictionary>] [-DOPTIONS=<options file>]
#       -P RunFuzzer.cmake
# Runs every seed, then up to RUNS inputs mutated from them by a fixed random
# seed, for at most SECONDS: the same inputs in the same order every time, a
# smoke test rather than a search (long searches run by hand, see the
# README). The target's own flags come from its options file (one line, when
# there is one). New inputs go to a fresh scratch corpus, never to the seeds;
# a crash leaves its input in the scratch folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
set(dictionary "")
if(DICT AND EXISTS ${DICT})
  set(dictionary -dict=${DICT})
endif()
set(options "")
if(OPTIONS AND EXISTS ${OPTIONS})
  file(READ ${OPTIONS} options)
  string(STRIP "${options}" options)
  separate_arguments(options UNIX_COMMAND "${options}")
endif()
execute_process(
  COMMAND ${FUZZER} ${options} -runs=${RUNS} -max_total_time=${SECONDS} -seed=1 -timeout=20 -rss_limit_mb=2560
          -max_len=65536 -print_final_stats=1 -close_fd_mask=1 ${dictionary} -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); the input is in ${WORK}")
endif()
