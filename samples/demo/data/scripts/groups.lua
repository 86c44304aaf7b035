-- The block groups and the order the editor lists them in.
order = {'wood', 'stone', 'balls'}
wood = {title = 'Wood'}
stone = {title = 'Stone'}
balls = {title = 'Balls'}
