# tessaloria-headless end to end: cmake -DRUNNER=... -DWORK=... -P headless_runner_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_runner expected_code)
    execute_process(COMMAND "${RUNNER}" ${ARGN}
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    if(NOT code STREQUAL "${expected_code}")
        message(FATAL_ERROR "tessaloria-headless ${ARGN}: exit ${code}, expected ${expected_code}\n${out}\n${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
    set(err "${err}" PARENT_SCOPE)
endfunction()

run_runner(0 --help)
if(NOT out MATCHES "Usage: tessaloria-headless")
    message(FATAL_ERROR "--help printed no usage:\n${out}")
endif()

foreach(bad "--bogus" "--sprites;50" "--frames" "--frames;0" "--frames;abc" "--seed;-1"
            "--frame-ms;0" "--snapshot" "--keys;${WORK}/missing.keys")
    run_runner(2 ${bad})
    if(NOT err MATCHES "tessaloria-headless: ")
        message(FATAL_ERROR "${bad}: no clear message:\n${err}")
    endif()
endforeach()

foreach(bad "3 wiggle CL" "3 move 10" "3 right sideways" "x press CL")
    file(WRITE "${WORK}/bad.keys" "${bad}\n")
    run_runner(2 --keys "${WORK}/bad.keys")
endforeach()

# A scripted run: quiet, a key script, a snapshot.
file(WRITE "${WORK}/run.keys"
    "# slow down, then speed up\n3 press CL\n5 down 39\n6 up CR\n7 move 10 20\n8 left down\n8 left up\n")
run_runner(0 --frames 12 --seed 7 --frame-ms 4 --keys "${WORK}/run.keys"
           --snapshot "${WORK}/last.png" --quiet)
if(NOT out STREQUAL "")
    message(FATAL_ERROR "--quiet printed:\n${out}")
endif()
if(NOT EXISTS "${WORK}/last.png")
    message(FATAL_ERROR "no snapshot written")
endif()
file(READ "${WORK}/last.png" magic LIMIT 8 HEX)
if(NOT magic STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "the snapshot is no PNG: ${magic}")
endif()

# The status line: printed when its number changes, the prefix and four digits.
run_runner(0 --frames 60 --sprites 100 --seed 3 --frame-ms 4)
string(REPLACE "\n" ";" lines "${out}")
list(FILTER lines EXCLUDE REGEX "^$")
list(LENGTH lines count)
if(count LESS 2)
    message(FATAL_ERROR "expected several status lines:\n${out}")
endif()
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^Cursors Keys: Sprites Count \\[100, 1000, 10000\\] \\|\\|\\| Fps: [0-9][0-9][0-9][0-9]$")
        message(FATAL_ERROR "bad status line: '${line}'")
    endif()
endforeach()
list(GET lines -1 last)
if(NOT last MATCHES "0250$")
    message(FATAL_ERROR "a 4 ms frame should settle at 250 per second: '${last}'")
endif()
