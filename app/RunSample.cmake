# Runs the main program headless on the packed sample game and checks what it
# wrote: an input script presses a volume key, the screenshot shows the menu (its
# pixels sampled) with one volume segment dark, the saved settings (decrypted
# with the save key) hold the lowered volume, two runs draw the same bytes and a
# German run other ones; the bundle's logic is packed; then launch inputs, level 1
# played (blocks destroyed, a score above 0), level 1 drawn while aiming, and bad
# options and input scripts refused.
# PROGRAM: plumora; PROBE: plumora_png_probe; OPENSSL: openssl; BUNDLEPACK: bundlepack;
# BUNDLE: the assembled bundle; SOURCE: the sample's source folder; OUT: a scratch folder.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(ENV{XDG_CACHE_HOME} "${OUT}/cache")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
set(save_key "5a1e7e57000102030405060708090a0b0c0d0e0f101112131415161718191a1b")
set(ENV{PLUMORA_SAVE_KEY} "${save_key}")

file(WRITE "${OUT}/volume.input"
  "# one step down on the volume key, then a tap on the second button\n"
  "frame 5\nkey down VOLUME_DOWN\nframe 6\nkey up VOLUME_DOWN\n"
  "frame 8\ntouch began 1 512 450\nframe 9\ntouch ended 1 512 450\n")

# The logic ships encrypted (neither Lua text nor a bare zip) and unpacks to its source.
file(READ "${BUNDLE}/data/scripts/gamelogic.lua" head LIMIT 2)
if(head STREQUAL "--" OR head STREQUAL "PK")
  message(FATAL_ERROR "the bundle's gamelogic.lua is not encrypted")
endif()
execute_process(COMMAND "${BUNDLEPACK}" unpack "${BUNDLE}/data/scripts/gamelogic.lua"
  RESULT_VARIABLE rc OUTPUT_VARIABLE unpacked)
file(READ "${SOURCE}/data/scripts/gamelogic.lua" source)
if(NOT rc EQUAL 0 OR NOT unpacked STREQUAL source)
  message(FATAL_ERROR "the bundle's gamelogic.lua does not unpack to the sample's source")
endif()

unset(ENV{LC_ALL})
unset(ENV{LC_MESSAGES})
unset(ENV{LANG})
foreach(run a b de)
  # Each run starts without saved settings.
  set(ENV{XDG_DATA_HOME} "${OUT}/data-${run}")
  if(run STREQUAL "de")
    set(ENV{LANGUAGE} "de_DE")
  else()
    set(ENV{LANGUAGE} "en_US")
  endif()
  execute_process(COMMAND "${PROGRAM}" --frames 12 --offline --input "${OUT}/volume.input"
      --screenshot "${OUT}/${run}.png"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "plumora exited with ${rc}:\n${out}\n${err}")
  endif()
  if(NOT out MATCHES "screenshot of frame 12 written")
    message(FATAL_ERROR "no screenshot reported:\n${out}\n${err}")
  endif()
endforeach()
file(SHA256 "${OUT}/a.png" first)
file(SHA256 "${OUT}/b.png" second)
file(SHA256 "${OUT}/de.png" german)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two headless runs drew different frames")
endif()
if(german STREQUAL first)
  message(FATAL_ERROR "the German run drew the English menu")
endif()

# The menu's pixels: background, badge, first button, the ninth volume segment lit
# and the tenth dark (0.9 after one step down from 1.0).
# The surface may keep fewer than 8 bits a channel: a tolerance of 8.
execute_process(COMMAND "${PROBE}" "${OUT}/a.png" 8 "10,10=121c2e" "512,100=e76f51" "330,330=2a9d8f"
    "652,618=f4d35e" "692,618=3d4a5c"
  RESULT_VARIABLE rc OUTPUT_VARIABLE probed ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT probed MATCHES "^1024x768\n")
  message(FATAL_ERROR "the menu's pixels do not match (screenshot 1024x768 expected):\n${probed}${err}")
endif()

# read_save(FOLDER NAME VAR): the one save file NAME below FOLDER, decrypted with
# the save key (AES-256-CBC, zero IV) by OpenSSL, independently of the engine.
function(read_save folder name var)
  file(GLOB_RECURSE found "${folder}/*${name}")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one ${name} under ${folder}, found: ${found}")
  endif()
  execute_process(COMMAND "${OPENSSL}" enc -d -aes-256-cbc -K "${save_key}" -iv 00000000000000000000000000000000
      -in "${found}" RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} does not decrypt with the save key: ${err}")
  endif()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The volume the key left, saved encrypted in the data folder.
read_save("${OUT}/data-a" settings.lua settings)
if(NOT settings MATCHES "volume *= *0\\.(9|8999)")
  message(FATAL_ERROR "no lowered volume in the saved settings:\n${settings}")
endif()

# The default run in a folder of its own: plumora-screenshot.png after its frames,
# with launch inputs.
set(ENV{XDG_DATA_HOME} "${OUT}/data-default")
file(MAKE_DIRECTORY "${OUT}/default")
execute_process(COMMAND "${PROGRAM}" --frames 3 --offline --device phone
    --open-url "plumora://level/2" --source-app org.example.mail
    --remote-notification "{\"aps\":{\"alert\":\"hello\"}}"
  WORKING_DIRECTORY "${OUT}/default" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "plumora with launch inputs exited with ${rc}:\n${out}\n${err}")
endif()
foreach(expected "handleAppSpecificLaunchingOptions..." "payload: {" "\"alert\": \"hello\"")
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "missing \"${expected}\" in:\n${out}")
  endif()
endforeach()
if(NOT EXISTS "${OUT}/default/plumora-screenshot.png")
  message(FATAL_ERROR "no default screenshot")
endif()

# Level 1 played: a tap on "Play", a tap that launches the ball, then the result the
# game saved (encrypted) after removing the blocks the ball broke.
set(ENV{XDG_DATA_HOME} "${OUT}/data-level1")
set(ENV{LANGUAGE} "en_US")
file(WRITE "${OUT}/level1.input"
  "frame 3\ntouch began 1 512 330\nframe 4\ntouch ended 1 512 330\n"
  "frame 8\ntouch began 1 100 100\nframe 9\ntouch ended 1 100 100\n")
execute_process(COMMAND "${PROGRAM}" --frames 200 --offline --input "${OUT}/level1.input"
    --screenshot "${OUT}/level1.png"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "plumora playing level 1 exited with ${rc}:\n${out}\n${err}")
endif()
if(out MATCHES "Loading level" OR err MATCHES "Loading level")
  message(FATAL_ERROR "level 1 did not load:\n${out}\n${err}")
endif()
read_save("${OUT}/data-level1" levelscore.lua result)
string(REGEX MATCH "level *= *([0-9]+)" found "${result}")
set(level "${CMAKE_MATCH_1}")
string(REGEX MATCH "destroyed *= *([0-9]+)" found "${result}")
set(destroyed "${CMAKE_MATCH_1}")
string(REGEX MATCH "score *= *([0-9]+)" found "${result}")
set(score "${CMAKE_MATCH_1}")
if(NOT level STREQUAL "1" OR destroyed STREQUAL "" OR destroyed LESS 1 OR score STREQUAL "" OR score LESS 1)
  message(FATAL_ERROR "level 1 should end with blocks destroyed and a score above 0:\n${result}")
endif()

# Level 1 drawn by the game before the launch: the objects at their projected
# positions (20 pixels per metre, camera at the origin), a stone block through the
# pattern texture, and the sling scope's first dot on the waiting ball.
set(ENV{XDG_DATA_HOME} "${OUT}/data-aim")
file(WRITE "${OUT}/aim.input" "frame 3\ntouch began 1 512 330\nframe 4\ntouch ended 1 512 330\n")
execute_process(COMMAND "${PROGRAM}" --frames 8 --offline --input "${OUT}/aim.input" --screenshot "${OUT}/aim.png"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "plumora aiming in level 1 exited with ${rc}:\n${out}\n${err}")
endif()
# post1 (30, 32) m: the lit segment; cube1 (40, 33) m: the pattern; the ball
# (6, 33.4) m under the dot.
execute_process(COMMAND "${PROBE}" "${OUT}/aim.png" 8 "600,630=f4d35e" "800,660=8e44ad" "120,668=ffffff"
  RESULT_VARIABLE rc OUTPUT_VARIABLE probed ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the level's objects are not where the game draws them:\n${probed}${err}")
endif()
# The level's theme around the objects: the meadow's sky colour at the top, a hill
# of its background layer, its ground band at the bottom.
execute_process(COMMAND "${PROBE}" "${OUT}/aim.png" 8 "10,10=70aad6" "384,584=e76f51" "512,764=5c803c"
  RESULT_VARIABLE rc OUTPUT_VARIABLE probed ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the level's theme is not drawn:\n${probed}${err}")
endif()

file(WRITE "${OUT}/bad.input" "frame 2\nkey down NO_SUCH_KEY\n")
foreach(bad "--frames;nope" "--device;watch" "--frames" "--colour;red" "--source-app;x"
            "--remote-notification;[1]" "--remote-notification;{oops" "--input;${OUT}/missing.input"
            "--input;${OUT}/bad.input")
  execute_process(COMMAND "${PROGRAM}" ${bad} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "options ${bad} gave exit code ${rc}, expected 2")
  endif()
endforeach()
if(NOT err MATCHES "bad.input:2: unknown key NO_SUCH_KEY")
  message(FATAL_ERROR "the bad input script's line is not named: ${err}")
endif()
