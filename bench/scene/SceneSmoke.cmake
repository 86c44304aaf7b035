# Plays the scene benchmark's bundle headless in the main program for 300 frames
# of its manual clock (5 s of the game) and checks the scene the logic built and
# ran: 300 bodies, 10 joints and 700 decorations, beginning contacts reported to
# "blockCollision", blocks cracked by the damage model, none escaped; and, the run
# being offline, that the dynamic loader never opened libcurl (its TLS, Kerberos and
# LDAP chain is loaded by the first request only) nor libcrypto (by the first digest).
# PROGRAM: plumora; BUNDLE: the scene's assembled bundle; OUT: a scratch folder.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(ENV{XDG_CACHE_HOME} "${OUT}/cache")
set(ENV{XDG_DATA_HOME} "${OUT}/data")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
# The loader names every library it opens on the standard error.
set(ENV{LD_DEBUG} "files")
execute_process(COMMAND "${PROGRAM}" --bundle "${BUNDLE}" --frames 302 --offline --screenshot "${OUT}/scene.png"
  RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 110)
unset(ENV{LD_DEBUG})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the scene's run failed (${rc}):\n${output}\n${errors}")
endif()
if(NOT output MATCHES "SCENE frame=300 bodies=([0-9]+) joints=([0-9]+) decorations=([0-9]+) awake=[0-9]+ fast=[0-9]+ broken=([0-9]+) respawned=([0-9]+) collisions=([0-9]+)")
  message(FATAL_ERROR "no scene figures at frame 300:\n${output}\n${errors}")
endif()
set(bodies ${CMAKE_MATCH_1})
set(joints ${CMAKE_MATCH_2})
set(decorations ${CMAKE_MATCH_3})
set(broken ${CMAKE_MATCH_4})
set(respawned ${CMAKE_MATCH_5})
set(collisions ${CMAKE_MATCH_6})
if(NOT bodies EQUAL 300 OR NOT joints EQUAL 10 OR NOT decorations EQUAL 700)
  message(FATAL_ERROR "the scene holds ${bodies} bodies, ${joints} joints, ${decorations} decorations")
endif()
if(collisions LESS 300 OR broken LESS 1 OR NOT respawned EQUAL 0)
  message(FATAL_ERROR "the scene ran wrong: ${collisions} collisions, ${broken} broken, ${respawned} respawned")
endif()
if("${output}${errors}" MATCHES "bench level did not load|bench level: no block")
  message(FATAL_ERROR "the scene's logic reported an error:\n${output}\n${errors}")
endif()
if(errors MATCHES "file=((libcurl|libssl|libcrypto)[^ ]*)")
  message(FATAL_ERROR "the offline scene loaded ${CMAKE_MATCH_1}")
endif()
