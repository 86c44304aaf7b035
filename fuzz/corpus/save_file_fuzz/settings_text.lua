sessionCount = 3
volume = 0.5
nested = {
  a = "x\010y",
  [1] = true,
}
