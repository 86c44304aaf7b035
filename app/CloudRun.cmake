# Runs the main program against the local cloud as the run command does: cloudsim
# started on a free port (its pid kept, a short lifetime as the safety net), the
# program pointed at it with --cloud-url, cloudsim stopped by its pid, also when
# a check fails. Checks the account login with its segment, state and public
# account id, the menu's native cross-promotion ad (PROMO: its image, served
# by cloudsim; PROBE reads the screenshot's pixels) drawn in its corner with one
# impression tracked, the analytics session started, a second run as the same
# account without a warning or an error, the offline switch
# without the ad, a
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

# Runs the program with extra arguments; sets out. The login and downloads run
# on worker threads in real time while the frames run on a manual clock, so no
# frame count is long enough on a loaded machine: the run goes on until the log
# holds a line with each of the texts of the list awaited (then 30 frames more,
# for the picture), bounded by a frame count far beyond a normal run's.
macro(run_program awaited)
  set(script "")
  foreach(text ${${awaited}})
    string(APPEND script "end 30 after ${text}\n")
  endforeach()
  file(WRITE "${OUT}/run.input" "${script}")
  execute_process(COMMAND "${PROGRAM}" --frames 20000 --input "${OUT}/run.input" --screenshot "${OUT}/shot.png" ${ARGN}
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

# Checks the screenshot's pixels (X,Y=RRGGBB arguments).
macro(expect_pixels what)
  execute_process(COMMAND "${PROBE}" "${OUT}/shot.png" 8 ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE probed
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("${what}: ${probed}${err}\n${out}")
  endif()
endmacro()

# The menu's ad box (240 x 120, its top right corner at (1008, 16)): the
# panel, the ball and the arrow of the image; the menu's background when none.
set(ad_pixels "888,31=7b2cbf" "832,76=f4a261" "928,76=ffffff")
set(no_ad_pixels "888,31=121c2e" "832,76=121c2e" "928,76=121c2e")
set(placement "InGameNative.MainMenuCrossPromo")

# The login with the sample asset and content file of the state file and the
# native ad of the menu's placement, then a run with the offline switch that
# sends nothing.
file(READ "${PROMO}" promo_hex HEX)
file(WRITE "${OUT}/state.json" "{\"assets\": {\"sample_asset.txt\": {\"content\": \"a sample asset\"}, \"sample_content.txt\": {\"content\": \"sample content\"}},
 \"ads\": {\"placements\": {\"${placement}\": [{\"type\": \"ad\", \"adType\": \"banner\", \"contentType\": \"image\",
   \"adId\": \"promo-1\", \"linkId\": \"promo-link\", \"link\": \"$BASE/ads/pages/landing.html\",
   \"content\": \"$BASE/ads/content?name=crosspromo.png\"}]},
  \"contents\": {\"crosspromo.png\": {\"hex\": \"${promo_hex}\"}}}}")
start_cloudsim(cloudsim --state "${OUT}/state.json")
# The impression's answer, not its sending: cloudsim's journal holds it then.
set(online "cloud: account logged in" "cloud: asset sample_asset.txt " "cloud: content " "cloud: analytics "
           "Analytics session started" "track/image for ${placement} handled")
set(again "cloud: account logged in" "cloud: asset sample_asset.txt " "cloud: content "
          "track/image for ${placement} ")
run_program(online --cloud-url "http://127.0.0.1:${port}")
expect_pixels("the menu's ad is not in its corner" ${ad_pixels})
file(DOWNLOAD "http://127.0.0.1:${port}/_cloudsim/journal" "${OUT}/journal.json" STATUS fetched)
list(GET fetched 0 fetched_code)
if(NOT fetched_code EQUAL 0)
  fail("no journal from cloudsim: ${fetched}")
endif()
file(READ "${OUT}/journal.json" journal)
string(JSON entries LENGTH "${journal}")
set(impressions 0)
set(downloads 0)
math(EXPR last "${entries} - 1")
foreach(i RANGE ${last})
  string(JSON path GET "${journal}" ${i} path)
  string(JSON body GET "${journal}" ${i} body)
  if(path STREQUAL "/ads/1.0/track/image" AND body MATCHES "(^|&)ctx=${placement}(&|$)")
    math(EXPR impressions "${impressions} + 1")
  elseif(path STREQUAL "/ads/content")
    math(EXPR downloads "${downloads} + 1")
  endif()
endforeach()
if(NOT impressions EQUAL 1 OR NOT downloads EQUAL 1)
  fail("the ad's image was fetched ${downloads} times and its impression tracked ${impressions} times, once each expected:\n${journal}")
endif()
expect_line("cloud: account logged in, segment \"3, 7\", account state 0, public account id \"")
string(REGEX MATCH "public account id \"([^\"]+)\"" found "${out}")
set(public_id "${CMAKE_MATCH_1}")
if(NOT public_id)
  fail("no public account id in:\n${out}")
endif()
expect_line("cloud: asset sample_asset.txt ready")
expect_line("cloud: content http://127.0.0.1:${port}/cdn/sample_content.txt ready (14 bytes)")
expect_line("cloud: analytics 1 events queued")
expect_line("[INFO] (Flurry): Analytics session started")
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
# The next run logs in as the previous user, and logs no warning or error.
set(first_out "${out}")
run_program(again --cloud-url "http://127.0.0.1:${port}")
expect_line("cloud: account logged in, segment \"3, 7\", account state 0, public account id \"${public_id}\"")
# No level is played here, so the highscores are still the first start's: not written yet.
string(REGEX MATCHALL "\\[(WARNING|ERROR)\\][^\n]*" noise "${out}")
foreach(line ${noise})
  if(NOT line MATCHES "Failed to open [^ ]*/highscores\\.lua with errno" AND
     NOT line MATCHES "called before AnalyticsManager is initialized, message not logged!$")
    fail("a second run logged \"${line}\":\n${out}")
  endif()
endforeach()
string(APPEND out "${first_out}")
file(READ "${OUT}/state.json" state)
string(JSON refresh_tokens ERROR_VARIABLE no_refresh GET "${state}" accounts refreshTokens)
if(no_refresh)
  fail("cloudsim holds no refresh token: ${state}")
endif()
string(JSON held LENGTH "${refresh_tokens}")
if(held GREATER 0)
  math(EXPR last "${held} - 1")
  foreach(i RANGE ${last})
    string(JSON token MEMBER "${refresh_tokens}" ${i})
    string(FIND "${out}" "${token}" at)
    if(NOT at LESS 0)
      fail("a refresh token was printed:\n${out}")
    endif()
  endforeach()
endif()
set(offline "cloud: offline (" "cloud: asset sample_asset.txt ")
run_program(offline --cloud-url "http://127.0.0.1:${port}" --offline)
expect_line("cloud: offline (offline setting)")
expect_pixels("an ad in the offline menu" ${no_ad_pixels})
expect_line("cloud: asset sample_asset.txt failed (offline setting)")
file(READ "${OUT}/state.json" after)
if(NOT after STREQUAL state)
  fail("the offline run reached cloudsim")
endif()
stop_cloudsim()

# A cloud that refuses every login, then none at all: offline, and the game plays on.
file(WRITE "${OUT}/faults.json" "{\"path\": \"/session/1/apps/PlumoraFull/sessions\", \"kind\": \"status\", \"status\": 503}")
start_cloudsim(refusing --faults "${OUT}/faults.json")
set(refused "cloud: offline (")
run_program(refused --cloud-url "http://127.0.0.1:${port}")
expect_line("cloud: offline (Login failed: ; code 503)")
stop_cloudsim()
run_program(refused --cloud-url "http://127.0.0.1:${port}")
expect_line("cloud: offline (HTTP Exception: HTTP request failed with code ")

# Cloud URLs the program refuses.
foreach(bad "--cloud-url" "--cloud-url;ftp://127.0.0.1:1" "--cloud-url;http://" "--cloud-url;http:///x"
            "--cloud-url;http://127.0.0.1:1/a b" "--cloud-url;http://127.0.0.1:1/?x=1")
  execute_process(COMMAND "${PROGRAM}" ${bad} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "options ${bad} gave exit code ${rc}, expected 2")
  endif()
endforeach()
