# Runs the main program headless for a few frames and checks what it printed and
# wrote: the statistics, the screenshot (the same bytes on a second run), the
# launch inputs reaching the sample, and bad options refused.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(ENV{XDG_DATA_HOME} "${OUT}/data")
set(ENV{XDG_CACHE_HOME} "${OUT}/cache")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

foreach(run a b)
  execute_process(COMMAND "${PROGRAM}" --frames 3 --sprites 10 --screenshot "${OUT}/${run}.png"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "plumora exited with ${rc}:\n${out}\n${err}")
  endif()
  if(NOT out MATCHES "3 frames of 10 sprites: 30 quads batched in 3 batches")
    message(FATAL_ERROR "unexpected statistics:\n${out}")
  endif()
  file(READ "${OUT}/${run}.png" magic LIMIT 8 HEX)
  if(NOT magic STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "no PNG screenshot written (${magic})")
  endif()
endforeach()
file(SHA256 "${OUT}/a.png" first)
file(SHA256 "${OUT}/b.png" second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two headless runs drew different frames")
endif()

# The default run in a folder of its own: plumora-screenshot.png after its frames.
file(MAKE_DIRECTORY "${OUT}/default")
execute_process(COMMAND "${PROGRAM}" --frames 2 --sprites 1 --device phone
    --open-url "plumora://level/2" --source-app org.example.mail
    --remote-notification "{\"aps\":{\"alert\":\"hello\"}}"
  WORKING_DIRECTORY "${OUT}/default" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "plumora with launch inputs exited with ${rc}:\n${out}\n${err}")
endif()
foreach(expected "opened from \"org.example.mail\"" "opened with URL plumora://level/2"
                 "launched by remote notification" "\"alert\": \"hello\"" "2 frames of 1 sprites")
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "missing \"${expected}\" in:\n${out}")
  endif()
endforeach()
if(NOT EXISTS "${OUT}/default/plumora-screenshot.png")
  message(FATAL_ERROR "no default screenshot")
endif()

foreach(bad "--frames;nope" "--device;watch" "--frames" "--colour;red" "--source-app;x"
            "--remote-notification;[1]" "--remote-notification;{oops")
  execute_process(COMMAND "${PROGRAM}" ${bad} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "options ${bad} gave exit code ${rc}, expected 2")
  endif()
endforeach()
