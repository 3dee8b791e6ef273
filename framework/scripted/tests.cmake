# The scripted platform's tests, included from tests/CMakeLists.txt: the unit
# tests run on this backend whatever the platform, so this adds what the
# program built on it does when run.
#
# Its scripted person cancels the file chooser, and the run ends with that status.
add_test(NAME scripted.program_cancels_at_the_chooser
  COMMAND sh -c "\"$1\"; status=$?; [ $status -eq 2 ] || { echo \"exit status $status, not 2\"; exit 1; }"
          sh $<TARGET_FILE:study-launcher>)
