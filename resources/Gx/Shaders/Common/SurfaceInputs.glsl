// What a body's vertex shader hands a fragment shader (Common/Surface.glsl).

layout(location = 0) in vec3 worldPosition;
layout(location = 1) in vec3 worldNormal;
layout(location = 2) in vec2 uv;
