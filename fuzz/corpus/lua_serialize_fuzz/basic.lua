score = 10
name = "player \"one\"\n"
flags = { true, false, x = 0.1, [2.5] = "half" }
exact = { 1234567, 1/3, 16777215, -2.5e-7 }
