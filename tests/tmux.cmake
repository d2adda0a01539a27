# The terminal test: freshet and freshet-view drawn in a real 80 x 25 terminal
# (a tmux session of the test's own). Skipped when tmux is not installed.
add_test(NAME Tmux.TerminalScreen
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/tmux_test.sh
    $<TARGET_FILE:freshet> $<TARGET_FILE:freshet-view> $<TARGET_FILE:freshet-make-board>)
set_tests_properties(Tmux.TerminalScreen PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 300
  LABELS terminal)
