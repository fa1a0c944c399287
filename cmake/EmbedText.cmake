# Writes INPUT as one C++ raw string literal into OUTPUT (cmake -P).
file(READ ${INPUT} text)
string(FIND "${text}" ")ardel_text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the literal's closing mark")
endif()
file(WRITE ${OUTPUT}.tmp "R\"ardel_text(${text})ardel_text\"\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
