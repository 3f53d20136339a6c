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

# A run that fails with `code` and a message that matches `pattern`.
function(run_failing code pattern)
    run_runner(${code} ${ARGN})
    if(NOT err MATCHES "tessaloria-headless: ${pattern}")
        message(FATAL_ERROR "${ARGN}: no clear message:\n${err}")
    endif()
endfunction()

foreach(bad "--bogus" "--sprites;50" "--frames" "--frames;0" "--frames;abc" "--seed;-1"
            "--frame-ms;0" "--snapshot" "--keys;${WORK}/missing.keys")
    run_failing(2 "" ${bad})
endforeach()

# Bad script lines name the file and the line.
foreach(bad "3 wiggle CL" "3 move 10" "3 right sideways" "x press CL" "1 close now"
            "1 press Esc twice" "1 move 1 2 3" "1 left down again")
    file(WRITE "${WORK}/bad.keys" "# fine\n${bad}\n")
    run_failing(2 "[^\n]*bad.keys:2: " --keys "${WORK}/bad.keys")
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

# The end of a run while the worker is stopped: Esc and a close in the same frame or in
# neighbouring frames, with a snapshot written after the loop. Every run ends, with exit code 0.
foreach(script "2 press Esc\n2 close\n" "2 close\n2 press Esc\n" "2 press Esc\n3 close\n"
               "3 press Esc\n2 close\n" "1 close\n")
    file(WRITE "${WORK}/end.keys" "${script}")
    foreach(attempt RANGE 1 2)
        file(REMOVE "${WORK}/end.png")
        execute_process(COMMAND "${RUNNER}" --frames 5 --quiet --keys "${WORK}/end.keys"
                                --snapshot "${WORK}/end.png"
            RESULT_VARIABLE code ERROR_VARIABLE err TIMEOUT 10)
        if(NOT code STREQUAL "0" OR NOT EXISTS "${WORK}/end.png")
            message(FATAL_ERROR "script '${script}', run ${attempt}: exit '${code}'\n${err}")
        endif()
    endforeach()
endforeach()

# Key scripts that cannot be read, or that never end, are refused with a clear message.
file(MAKE_DIRECTORY "${WORK}/keys-dir")
set(unreadable "${WORK}/keys-dir" /dev/zero)
if(EXISTS /proc/self/mem)
    list(APPEND unreadable /proc/self/mem)
endif()
foreach(script IN LISTS unreadable)
    run_failing(2 "(cannot read the key script|the key script .* is larger than 64 MiB)"
                --frames 2 --quiet --keys "${script}")
endforeach()

# A million script lines due at one frame are handled at that frame, in seconds: the Esc at their
# end ends the run after the first frame, which then matches a run of one frame.
string(REPEAT "1 press 65\n" 1000000 many)
file(WRITE "${WORK}/many.keys" "${many}1 press Esc\n")
set(many "")
run_runner(0 --frames 1000000000 --quiet --seed 5 --frame-ms 4 --keys "${WORK}/many.keys"
           --snapshot "${WORK}/many.png")
run_runner(0 --frames 1 --quiet --seed 5 --frame-ms 4 --snapshot "${WORK}/one.png")
file(SHA256 "${WORK}/many.png" many_hash)
file(SHA256 "${WORK}/one.png" one_hash)
if(NOT many_hash STREQUAL one_hash)
    message(FATAL_ERROR "the million-line script did not end the run at its first frame")
endif()

# A snapshot that cannot be written fails the run and leaves what the path named in place: an
# empty folder, a private character device (as root), an old picture that is replaced only by a
# complete one.
file(MAKE_DIRECTORY "${WORK}/snapshot-dir")
set(targets "${WORK}/snapshot-dir")
execute_process(COMMAND mknod "${WORK}/full" c 1 7 RESULT_VARIABLE mknod_code ERROR_QUIET)
if(mknod_code STREQUAL "0")
    list(APPEND targets "${WORK}/full")
endif()
foreach(target IN LISTS targets)
    run_failing(1 "cannot write " --frames 2 --quiet --snapshot "${target}")
    if(NOT EXISTS "${target}")
        message(FATAL_ERROR "a failed snapshot removed ${target}")
    endif()
endforeach()
file(WRITE "${WORK}/old.png" "old")
run_runner(0 --frames 2 --quiet --snapshot "${WORK}/old.png")
file(READ "${WORK}/old.png" magic LIMIT 8 HEX)
file(GLOB leftovers "${WORK}/old.png?*" "${WORK}/full?*" "${WORK}/snapshot-dir?*")
if(NOT magic STREQUAL "89504e470d0a1a0a" OR leftovers)
    message(FATAL_ERROR "the old picture was not replaced cleanly: ${magic} ${leftovers}")
endif()

# Output that cannot be written is a failure, as for any command-line tool.
if(EXISTS /dev/full)
    foreach(arguments "--help" "--frames;3;--sprites;100")
        execute_process(COMMAND "${RUNNER}" ${arguments} OUTPUT_FILE /dev/full
            RESULT_VARIABLE code ERROR_VARIABLE err TIMEOUT 60)
        if(NOT code STREQUAL "1" OR NOT err MATCHES "cannot write to standard output")
            message(FATAL_ERROR "${arguments} > /dev/full: exit ${code}\n${err}")
        endif()
    endforeach()
endif()
