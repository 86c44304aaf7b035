-- The scene benchmark's materials: density (kg per square metre; 100 makes a
-- box static), friction and restitution.
box = {density = 1.0, friction = 0.6, restitution = 0.1}
circle = {density = 1.5, friction = 0.4, restitution = 0.3}
immovable = {density = 100, friction = 0.8, restitution = 0}
