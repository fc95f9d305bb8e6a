# meshoptimizer: vertex remapping and index optimisation of body meshes (the model layer and what builds on it).
find_package(meshoptimizer REQUIRED CONFIG)
showdeck_link(showdeck_model meshoptimizer::meshoptimizer)
