-- The sample's materials: density (kg per square metre; 100 makes a box
-- static), friction and restitution of the blocks made of them.
wood = {density = 2, friction = 0.6, restitution = 0.1}
stone = {density = 5, friction = 0.8, restitution = 0.05}
rubber = {density = 5, friction = 0.5, restitution = 0.3}
immovable = {density = 100, friction = 0.9, restitution = 0}
