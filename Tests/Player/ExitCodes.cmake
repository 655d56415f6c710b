# The player's exit codes and texts, one row per case: arguments, expected
# exit code, a pattern the whole standard output must match, a pattern for
# standard error; a row may name another program (the data builder) and
# environment variables to set for its run. Start-up failures end with the shell's failure line: nothing
# (no worker's complaint, no other line) may follow it.
# No display and no driver named: a run without --headless has no window.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{SDL_VIDEODRIVER})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/empty)
set(launch "^-> registered mono modules (0x)?[0-9a-f]+\n-> applicationDidFinishLaunching\\(\\)\n")
# The managed runtime starts first, with the data folder's "Managed" folder.
set(mono "Mono path\\[0\\] = '[^\n]*/Managed'\n")
set(usage "usage: orvex-player ")
# The OpenGL ES 2.0 device's probe (driver strings and the extension list)
# and its creation line.
set(device "Renderer: [^\n]*\nVendor:   [^\n]*\nVersion:  [^\n]*\n[^\n]*\nCreating OpenGLES2.0 graphics device\n")

set(names bad-option bad-bind-address bad-connect-host bind-address-not-here retired-option help builder-help no-main-data no-headless no-window gfx-failure frames)
set(bad-option_args --frames -3)
set(bad-option_code 2)
set(bad-option_out "^$")
set(bad-option_err "^The option --frames needs a whole number of frames, 0 or more.\n${usage}")
# An address that is not an IPv4 address is a bad option value too, named
# in the sentence, not a listen port that is in use.
set(bad-bind-address_args --data ${DATA_DIR} --root ${WORK_DIR}/root --headless --frames 3 --net-server 0 --net-bind 999.1.1.1)
set(bad-bind-address_code 2)
set(bad-bind-address_out "^$")
set(bad-bind-address_err "^The option --net-bind needs an IPv4 address, such as 127.0.0.1, not '999.1.1.1'.\n${usage}")
# A host that is neither an IPv4 address nor a host name is refused at once;
# the network kit speaks IPv4 only.
set(bad-connect-host_args --data ${DATA_DIR} --root ${WORK_DIR}/root --headless --frames 3 --net-connect [::1]:27990)
set(bad-connect-host_code 2)
set(bad-connect-host_out "^$")
set(bad-connect-host_err "^The option --net-connect needs an IPv4 address or a host name: the network kit speaks IPv4 only, and '\\[::1\\]' is an IPv6 address.\n${usage}")
# An IPv4 address that is no interface of this machine (TEST-NET-1): the
# server does not start, the kit names the address and the system's reason,
# and the run goes on without a session, as after any failed server start.
set(bind-address-not-here_args --data ${DATA_DIR} --root ${WORK_DIR}/root --headless --frames 3 --net-server 0 --net-bind 192.0.2.1)
set(bind-address-not-here_code 0)
set(bind-address-not-here_out "\nNetwork kit: could not open a socket on port 0 at 192\\.0\\.2\\.1: [^\n]+\\.\n(.*\n)?Failed to initialize network interface\\. Is the listen port already in use\\?\n(.*\n)?-> applicationWillTerminate\\(\\)\n$")
set(bind-address-not-here_err "^$")
# The level-loading test aid is gone: scripts load levels.
set(retired-option_args --load-level 1)
set(retired-option_code 2)
set(retired-option_out "^$")
set(retired-option_err "^Unknown option '--load-level'.\n${usage}")
# The usage line, then one line per option.
set(help_args --help)
set(help_code 0)
set(help_out "^${usage}[^\n]*\n  --data DIR [^\n]+\n  --frames N [^\n]+\n  --headless [^\n]+\n  --root DIR [^\n]+\n  --net-server PORT [^\n]+\n  --net-connect HOST:PORT [^\n]+\n  --net-bind ADDRESS [^\n]+\n  --help [^\n]+\n$")
set(help_err "^$")
set(builder-help_program ${DATABUILDER})
set(builder-help_args --help)
set(builder-help_code 0)
set(builder-help_out "^usage: orvex-databuilder [^\n]*\n  --out DIR [^\n]+\n  --managed MANAGED_DIR [^\n]+\n  --help [^\n]+\n$")
set(builder-help_err "^$")
set(no-main-data_args --data ${WORK_DIR}/empty --root ${WORK_DIR}/root --headless)
set(no-main-data_code 1)
set(no-main-data_out "${launch}${mono}No mainData file was found, quitting player!\n   engine intialization failed\n$")
set(no-main-data_err "^$")
set(no-headless_args --data ${DATA_DIR} --root ${WORK_DIR}/root --frames 3)
# Without a display and without SDL_VIDEODRIVER: the surfaceless platform.
# The test machine has no sound card either: OpenAL Soft's null device, as a
# windowed run there needs it.
set(no-headless_env ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=0)
set(no-headless_code 0)
set(no-headless_out "${launch}${mono}${device}Initialize engine version: [^\n]*\nBegin MonoManager ReloadAssembly\nLoading [^\n]*/Managed/OrvexEngine\\.dll into Orvex Child Domain\nLoading [^\n]*/Managed/DefaultScripts\\.dll into Orvex Child Domain\n- Completed reload, in [^\n]* seconds\n-> applicationDidBecomeActive\\(\\)\n(.*\n)?-> applicationWillTerminate\\(\\)\n$")
set(no-headless_err "^$")
# A video driver that does not exist: SDL's reason (it names the driver) and
# the way to run without a window on standard error, then the shell's line.
set(no-window_env SDL_VIDEODRIVER=bogus)
set(no-window_args --data ${DATA_DIR} --root ${WORK_DIR}/root)
set(no-window_code 1)
set(no-window_out "${launch}${mono}   gfx device intialization failed\n$")
set(no-window_err "^The window could not be opened: [^\n]*bogus[^\n]*\nRun with --headless \\(or SDL_VIDEODRIVER=offscreen\\) to play without a window.\n$")
# The job scheduler exists when the global managers fail to load.
set(gfx-failure_args --data ${TEST_DATA_DIR}/WrongGlobalManager --root ${WORK_DIR}/root --headless)
set(gfx-failure_code 1)
set(gfx-failure_out "${launch}${mono}${device}Initialize engine version: [^\n]*\nBegin MonoManager ReloadAssembly\nPlayerInitEngineGraphics: Could not load global game manager #7\n\n   gfx intialization failed\n$")
set(gfx-failure_err "^$")
set(frames_args --data ${DATA_DIR} --root ${WORK_DIR}/root --headless --frames 3)
set(frames_code 0)
# The default data's MonoManager loads the engine assembly and the default
# scripts.
set(frames_out "${launch}${mono}${device}Initialize engine version: [^\n]*\nBegin MonoManager ReloadAssembly\nLoading [^\n]*/Managed/OrvexEngine\\.dll into Orvex Child Domain\nLoading [^\n]*/Managed/DefaultScripts\\.dll into Orvex Child Domain\n- Completed reload, in [^\n]* seconds\n-> applicationDidBecomeActive\\(\\)\n(.*\n)?-> applicationWillTerminate\\(\\)\n$")
set(frames_err "^$")

foreach(name ${names})
  set(program ${PLAYER})
  if(DEFINED ${name}_program)
    set(program ${${name}_program})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${${name}_env} ${program} ${${name}_args}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    TIMEOUT 60)
  if(NOT result EQUAL ${${name}_code})
    message(FATAL_ERROR "${name}: expected exit code ${${name}_code}, got '${result}'\n${output}${errors}")
  endif()
  if(NOT output MATCHES "${${name}_out}")
    message(FATAL_ERROR "${name}: unexpected standard output:\n${output}")
  endif()
  if(NOT errors MATCHES "${${name}_err}")
    message(FATAL_ERROR "${name}: unexpected standard error:\n${errors}")
  endif()
endforeach()
