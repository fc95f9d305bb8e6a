/*
 * Gives the conveyor's operations empty bodies, so a derived class overrides just those it needs
 * and the rest of the model is dropped.
 */
#include "Interoperability/WaveFront/ImportConveyor.h"

namespace Interoperability::WaveFront
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

void ImportConveyor::BeginGroup(Core::Types::String) {}
void ImportConveyor::AddLine(const Importer::Material*, const Vector3f&, const Vector3f&) {}
void ImportConveyor::AddTriangle(const Importer::Material*, const Vector3f[3], const Vector2f[3]) {}
// Does not forward to AddTriangle: a class that wants every triangle has to override both forms.
void ImportConveyor::AddTriangleWithNormals(const Importer::Material*, const Vector3f[3], const Vector3f[3],
                                            const Vector2f[3])
{
}
void ImportConveyor::AddQuad(const Importer::Material*, const Vector3f[4], const Vector2f[4]) {}
void ImportConveyor::AddQuadWithNormals(const Importer::Material*, const Vector3f[4], const Vector3f[4],
                                        const Vector2f[4])
{
}
void ImportConveyor::Finish() {}

} // namespace Interoperability::WaveFront
