# Runs the main program headless on the packed sample game and checks what it
# wrote: an input script presses a volume key and switches the sound off, the
# screenshot shows the menu (its pixels sampled) with one volume segment dark and
# the sound switch off, the saved settings (decrypted with the save key) hold the
# lowered volume and the switch, two runs draw the same bytes and a German run
# other ones; the bundle's logic is packed; then launch inputs; the sample's win
# script wins level 1 (the saved highscores hold its best score, the menu it
# returns to and a second run's menu wear the level's medal), its loss script
# loses it (played, no best score, the outcome drawn over the level), level 1
# drawn while aiming; a first start logs only its first-start lines and a second
# start no warning or error; a run that loses the focus ends on time and draws
# again after it returns; a run without a picture says so; and bad options and
# input files refused with what is wrong.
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
  "# one step down on the volume key, then a tap on the sound switch\n"
  "frame 5\nkey down VOLUME_DOWN\nframe 6\nkey up VOLUME_DOWN\n"
  "frame 8\ntouch began 1 412 535\nframe 9\ntouch ended 1 412 535\n")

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

# The menu's pixels: background, badge, first level button, the ninth volume
# segment lit and the tenth dark (0.9 after one step down from 1.0), the sound
# switch off and the music switch on.
# The surface may keep fewer than 8 bits a channel: a tolerance of 8.
execute_process(COMMAND "${PROBE}" "${OUT}/a.png" 8 "10,10=121c2e" "512,100=e76f51" "330,330=2a9d8f"
    "652,638=f4d35e" "692,638=3d4a5c" "335,535=3d4a5c" "535,535=2a9d8f"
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
  # The packer shows a save file too.
  execute_process(COMMAND "${BUNDLEPACK}" unpack "${found}" RESULT_VARIABLE rc OUTPUT_VARIABLE shown ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT shown STREQUAL text)
    message(FATAL_ERROR "bundlepack unpack does not show ${name} (${rc}): ${err}")
  endif()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The volume the key left, saved encrypted in the data folder.
read_save("${OUT}/data-a" settings.lua settings)
if(NOT settings MATCHES "volume *= *0\\.(9|8999)")
  message(FATAL_ERROR "no lowered volume in the saved settings:\n${settings}")
endif()
if(NOT settings MATCHES "sfxEnabled *= *false" OR NOT settings MATCHES "musicEnabled *= *true")
  message(FATAL_ERROR "the sound switch is not saved off (music on) in the settings:\n${settings}")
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

# probe(PNG WHAT POINT=COLOUR...): the screenshot's sampled pixels, or the failure
# naming WHAT.
function(probe png what)
  execute_process(COMMAND "${PROBE}" "${png}" 8 ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE probed ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}:\n${probed}${err}")
  endif()
endfunction()

# play(NAME FRAMES INPUT [DATA]): a headless run of the sample with an input
# script ("" for none), its screenshot NAME.png, in the data folder DATA
# (data-NAME, fresh, unless given).
function(play name frames input)
  if(ARGC GREATER 3)
    set(ENV{XDG_DATA_HOME} "${OUT}/${ARGV3}")
  else()
    set(ENV{XDG_DATA_HOME} "${OUT}/data-${name}")
  endif()
  set(args --frames ${frames} --offline --screenshot "${OUT}/${name}.png")
  if(input)
    list(APPEND args --input "${input}")
  endif()
  execute_process(COMMAND "${PROGRAM}" ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 100)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "plumora (${name}) exited with ${rc}:\n${out}\n${err}")
  endif()
  if(out MATCHES "Loading level" OR err MATCHES "Loading level" OR err MATCHES "\\(Lua\\)")
    message(FATAL_ERROR "plumora (${name}) failed a level or a script:\n${out}\n${err}")
  endif()
  set(played "${out}${err}" PARENT_SCOPE)
endfunction()

# expect_quiet(WHAT LOG [ALLOWED...]): every WARNING and ERROR line of LOG matches
# one of the ALLOWED regular expressions.
function(expect_quiet what log)
  string(REGEX MATCHALL "\\[(WARNING|ERROR)\\][^\n]*" lines "${log}")
  foreach(line ${lines})
    set(known FALSE)
    foreach(allowed ${ARGN})
      if(line MATCHES "${allowed}")
        set(known TRUE)
      endif()
    endforeach()
    if(NOT known)
      message(FATAL_ERROR "${what} logged \"${line}\" in:\n${log}")
    endif()
  endforeach()
endfunction()

# The win: two shots break level 1's goal crates; the outcome goes to the
# highscores (encrypted), and a tap returns to the menu, where level 1 wears the
# medal of a best score (gold on its button, not the button's colour).
set(ENV{LANGUAGE} "en_US")
play(win 480 "${SOURCE}/input/win.input")
read_save("${OUT}/data-win" highscores.lua scores)
string(REGEX MATCH "level1 *= *{[^}]*}" level1 "${scores}")
string(REGEX MATCH "best *= *([0-9]+)" found "${level1}")
set(best "${CMAKE_MATCH_1}")
if(best STREQUAL "" OR best LESS 1 OR NOT level1 MATCHES "wins *= *1[,\n ]" OR NOT level1 MATCHES "played *= *1[,\n ]"
   OR NOT scores MATCHES "lastPlayed *= *{[^}]*year *= *20[0-9][0-9]")
  message(FATAL_ERROR "the win of level 1 is not in the saved highscores (a best score above 0, one win, one play, the date):\n${scores}")
endif()
probe("${OUT}/win.png" "the menu after the win does not show level 1's medal"
  "10,10=121c2e" "324,302=ffd166" "624,302=2a9d8f")
# A first start logs only what a first start must: no registry, settings or
# saves yet, and the save natives' note before analytics start.
set(first_start_lines "Failed to open [^ ]*/(tesslo\\.registry|settings\\.lua|highscores\\.lua|bi_data\\.lua) with errno"
  "Registry load failed because the file seems to be corrupted: Failed to open [^ ]*/tesslo\\.registry"
  "called before AnalyticsManager is initialized, message not logged!")
expect_quiet("a first start" "${played}" ${first_start_lines})
# The next start's menu shows the saved best: the medal again; it logs no
# warning or error at all.
play(second 12 "" data-win)
expect_quiet("a second start" "${played}")
probe("${OUT}/second.png" "a second run's menu does not show the saved best score of level 1"
  "10,10=121c2e" "324,302=ffd166" "624,302=2a9d8f")
# A first start shows no medal there.
probe("${OUT}/a.png" "a first run's menu shows a medal" "324,302=2a9d8f")

# The loss: all three balls leave the level without breaking a block; the level
# counts as played, without a best score, and the outcome is drawn over it
# with the goal crates still standing.
play(loss 200 "${SOURCE}/input/loss.input")
read_save("${OUT}/data-loss" highscores.lua scores)
string(REGEX MATCH "level1 *= *{[^}]*}" level1 "${scores}")
if(NOT level1 MATCHES "played *= *1[,\n ]" OR level1 MATCHES "best" OR level1 MATCHES "wins")
  message(FATAL_ERROR "the loss of level 1 is not in the saved highscores (one play, no best, no win):\n${scores}")
endif()
# The sky, the outcome's panel, crate2 on the stone cube (40, 31.25) m.
probe("${OUT}/loss.png" "the lost level is not drawn with its outcome" "10,10=70aad6" "512,290=2a9d8f"
  "790,625=d9a066")

# Level 1 drawn by the game while the ball is dragged back: the objects at their
# projected positions (20 pixels per metre, camera at the origin) with the level
# sheet's sprites, a stone block through the pattern texture, the sling scope's
# first dot on the ball and the launch post's composite beside it.
file(WRITE "${OUT}/aim.input" "frame 3\ntouch began 1 512 440\nframe 4\ntouch ended 1 512 440\n"
  "frame 10\ntouch began 1 120 668\nframe 12\ntouch moved 1 60 688\n")
play(aim 14 "${OUT}/aim.input")
# post1 (30, 32) m: wood; cube1 (40, 33) m: the pattern; the ball (6, 33.4) m
# under the dot; the post left of the ball.
probe("${OUT}/aim.png" "the level's objects are not where the game draws them"
  "598,630=c68642" "800,660=8e44ad" "120,668=ffffff" "80,650=8d5524")
# The level's theme around the objects: the meadow's sky colour at the top, a hill
# of its background layer, its ground band at the bottom.
probe("${OUT}/aim.png" "the level's theme is not drawn" "10,10=70aad6" "384,640=6a994e" "512,764=5c803c")

# The application loses the focus at frame 5 of a long run and gets it back at
# frame 300: the run ends on time, and the frames after the return are drawn
# (the screenshot is the menu's).
file(WRITE "${OUT}/away.input" "frame 5\nactivate 0\nframe 300\nactivate 1\n")
play(away 480 "${OUT}/away.input")
if(NOT played MATCHES "screenshot of frame 480 written")
  message(FATAL_ERROR "no screenshot after the focus came back:\n${played}")
endif()
probe("${OUT}/away.png" "the menu is not drawn after the focus came back" "10,10=121c2e")
# A run whose one frame draws nothing says why there is no screenshot.
play(one 1 "")
if(NOT played MATCHES "no screenshot written to [^ ]*one\\.png: frame 1 presented no picture")
  message(FATAL_ERROR "a missing screenshot is not explained:\n${played}")
endif()

# A screenshot that cannot be written when its frame comes (a full disk) is
# logged with the reason, and the game plays on to the end of the run.
file(CREATE_LINK /dev/full "${OUT}/full.png" SYMBOLIC)
execute_process(COMMAND "${PROGRAM}" --frames 3 --offline --screenshot "${OUT}/full.png"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\\[ERROR\\] \\(App\\): screenshot of frame 3 not written to [^ ]*full\\.png: ")
  message(FATAL_ERROR "a screenshot on a full disk ended the run (${rc}) or was not logged:\n${out}\n${err}")
endif()

# Refused command lines end with exit code 2 and say why, before anything runs.
file(WRITE "${OUT}/bad.input" "frame 2\nkey down NO_SUCH_KEY\n")
file(MAKE_DIRECTORY "${OUT}/folder.png")
foreach(case
    "--frames nope|bad value for --frames: nope"
    "--device watch|bad value for --device: watch"
    "--frames|--frames needs a value"
    "--colour red|unknown option --colour"
    "--fly|unknown option --fly"
    "--source-app x|--source-app needs --open-url"
    "--remote-notification [1]|bad --remote-notification"
    "--remote-notification {oops|bad --remote-notification"
    "--input ${OUT}/missing.input|missing.input: cannot read: No such file or directory"
    "--input ${OUT}/bad.input|bad.input:2: unknown key NO_SUCH_KEY"
    "--input ${OUT}|${OUT}: cannot read: Is a directory"
    "--input /dev/zero|/dev/zero: longer than [0-9]+ bytes"
    "--screenshot ${OUT}/shot.bmp|bad value for --screenshot: ${OUT}/shot.bmp"
    "--screenshot ${OUT}|bad value for --screenshot: ${OUT}"
    "--screenshot ${OUT}/folder.png|cannot write --screenshot ${OUT}/folder.png: Is a directory"
    "--screenshot ${OUT}/none/x.png|cannot write --screenshot ${OUT}/none/x.png: no folder ${OUT}/none")
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} words)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${case}" ${bar} -1 said)
  separate_arguments(words UNIX_COMMAND "${words}")
  execute_process(COMMAND "${PROGRAM}" ${words} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "options ${words} gave exit code ${rc}, expected 2:\n${err}")
  endif()
  if(NOT err MATCHES "${said}")
    message(FATAL_ERROR "options ${words} did not say \"${said}\":\n${err}")
  endif()
endforeach()
