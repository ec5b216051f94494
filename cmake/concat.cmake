# cmake -DOUT=FILE -DIN="A;B;..." -P concat.cmake: FILE holds A, B, ... one after another.
set(text "")
foreach(f ${IN})
  file(READ ${f} part)
  string(APPEND text "${part}")
endforeach()
file(WRITE ${OUT} "${text}")
