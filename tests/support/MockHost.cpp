// The host doubles' constructors and destructors, compiled once for every test that uses them.
#include "tests/support/MockHost.h"

MockHostLevel::MockHostLevel() = default;
MockHostLevel::~MockHostLevel() = default;

MockHostEditor::MockHostEditor(IHostLevel* level) {
    ON_CALL(*this, GetLevel()).WillByDefault(::testing::Return(level));
}
MockHostEditor::~MockHostEditor() = default;
