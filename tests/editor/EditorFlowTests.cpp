// A whole story made through the editor's widgets.
#include "tests/editor/EditorFixture.h"

namespace editortest {
namespace {
class EditorFlow : public EditorFixture {};
}  // namespace
}  // namespace editortest
