# target_windows_api(target): the target's own code calls the Windows API in
# its wide-character form, with the lean headers and without their min and
# max macros.
function(target_windows_api target)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
endfunction()
