# Writes the demo package's larger data files (deterministic content), so the download has
# some weight: COUNT files of SIZE_KIB KiB each in OUT_DIR.
string(REPEAT "0123456789abcdef" 64 kib)  # 1 KiB
string(REPEAT "${kib}" ${SIZE_KIB} body)
file(MAKE_DIRECTORY ${OUT_DIR})
math(EXPR last "${COUNT} - 1")
foreach(i RANGE ${last})
  set(path ${OUT_DIR}/chunk_${i}.bin)
  if(NOT EXISTS ${path})
    file(WRITE ${path} "chunk ${i}\n${body}")
  endif()
endforeach()
