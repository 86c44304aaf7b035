z = 0
nz = -z
after = { nz, 1/z, -1/z, 0, z/z, 3e9, -3e9 }
mixed = { a = nz, b = 1/z, c = { 0, nz, -1/z }, [1/z] = nz, [-1/z] = 1/z }
