// Point picking: the primitive's id into the id buffer.

layout(std140, binding = 5) uniform IdBufferFSParameters
{
    uint Id;
};

layout(location = 0) out uint result;

void main()
{
    result = Id;
}
