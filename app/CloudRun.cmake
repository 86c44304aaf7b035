# Runs the main program against the local cloud as the run command does: cloudsim
# started on a free port (its pid kept, a short lifetime as the safety net), the
# program pointed at it with --cloud-url, cloudsim stopped by its pid, also when
# a check fails. Checks the device login with its segment, the offline switch, a
# cloud that refuses the login and one that does not answer, and that neither a
# token nor the client secret reaches the program's output.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(ENV{XDG_DATA_HOME} "${OUT}/data")
set(ENV{XDG_CACHE_HOME} "${OUT}/cache")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
set(secret "Ct4RunSecret0000000000000000e2e1")
set(ENV{PLUMORA_CLOUD_CLIENT_SECRET} "${secret}")
set(cloudsim_pid "")

function(stop_cloudsim)
  if(cloudsim_pid)
    execute_process(COMMAND kill ${cloudsim_pid} OUTPUT_QUIET ERROR_QUIET)
    foreach(i RANGE 100)
      execute_process(COMMAND kill -0 ${cloudsim_pid} RESULT_VARIABLE alive OUTPUT_QUIET ERROR_QUIET)
      if(NOT alive EQUAL 0)
        break()
      endif()
      execute_process(COMMAND sleep 0.05)
    endforeach()
    set(cloudsim_pid "" PARENT_SCOPE)
  endif()
endfunction()

macro(fail text)
  stop_cloudsim()
  message(FATAL_ERROR "${text}")
endmacro()

# Starts cloudsim with extra arguments; sets cloudsim_pid and port.
macro(start_cloudsim name)
  execute_process(
    COMMAND sh -c "\"$0\" --lifetime 60 \"$@\" >\"${OUT}/${name}.out\" 2>&1 & echo $!" "${CLOUDSIM}" ${ARGN}
    OUTPUT_VARIABLE cloudsim_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(port "")
  foreach(i RANGE 200)
    file(READ "${OUT}/${name}.out" said)
    if(said MATCHES "cloudsim listening on 127\\.0\\.0\\.1:([0-9]+)")
      set(port "${CMAKE_MATCH_1}")
      break()
    endif()
    execute_process(COMMAND sleep 0.05)
  endforeach()
  if(NOT port)
    fail("cloudsim did not start:\n${said}")
  endif()
endmacro()

# Runs the program for a few frames with extra arguments; sets out.
macro(run_program)
  execute_process(COMMAND "${PROGRAM}" --frames 30 --screenshot "${OUT}/shot.png" ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("plumora ${ARGN} exited with ${rc}:\n${out}\n${err}")
  endif()
  string(APPEND out "${err}")
endmacro()

macro(expect_line expected)
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    fail("missing \"${expected}\" in:\n${out}")
  endif()
endmacro()

# The login, then a run with the offline switch that sends nothing.
start_cloudsim(cloudsim --state "${OUT}/state.json")
run_program(--cloud-url "http://127.0.0.1:${port}")
expect_line("cloud: device logged in, segment \"3, 7\"")
string(FIND "${out}" "${secret}" at)
if(NOT at LESS 0)
  fail("the client secret was printed")
endif()
file(READ "${OUT}/state.json" state)
string(JSON tokens ERROR_VARIABLE no_tokens GET "${state}" identity accessTokens)
if(no_tokens)
  fail("cloudsim issued no token: ${state}")
endif()
string(JSON issued LENGTH "${tokens}")
math(EXPR last "${issued} - 1")
foreach(i RANGE ${last})
  string(JSON token MEMBER "${tokens}" ${i})
  string(FIND "${out}" "${token}" at)
  if(NOT at LESS 0)
    fail("an access token was printed:\n${out}")
  endif()
endforeach()
run_program(--cloud-url "http://127.0.0.1:${port}" --offline)
expect_line("cloud: offline (offline setting)")
file(READ "${OUT}/state.json" after)
if(NOT after STREQUAL state)
  fail("the offline run reached cloudsim")
endif()
stop_cloudsim()

# A cloud that refuses every login, then none at all: offline, and the game plays on.
file(WRITE "${OUT}/faults.json" "{\"path\": \"/identity/2.0/access\", \"kind\": \"status\", \"status\": 503}")
start_cloudsim(refusing --faults "${OUT}/faults.json")
run_program(--cloud-url "http://127.0.0.1:${port}")
expect_line("cloud: offline (Login level 1 failure: 503; code 503)")
stop_cloudsim()
run_program(--cloud-url "http://127.0.0.1:${port}")
expect_line("cloud: offline (HTTP Exception: HTTP request failed with code ")

# Cloud URLs the program refuses.
foreach(bad "--cloud-url" "--cloud-url;ftp://127.0.0.1:1" "--cloud-url;http://" "--cloud-url;http:///x"
            "--cloud-url;http://127.0.0.1:1/a b" "--cloud-url;http://127.0.0.1:1/?x=1")
  execute_process(COMMAND "${PROGRAM}" ${bad} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "options ${bad} gave exit code ${rc}, expected 2")
  endif()
endforeach()
