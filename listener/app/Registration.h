#pragma once
// The listener's entries in the class registry: the class CoHarwick with its program ids and
// AppID, served by `program` (LocalServer32), and the proxy/stub library of its interfaces, which
// lies beside the program. Unregistering also removes the AppID entry of the service mode that
// older installations wrote.

#include <QString>

namespace listener {

// Empty on success, else why it failed.
QString RegisterListener(const QString &program, const QString &proxyStubLibrary);
QString UnregisterListener(const QString &proxyStubLibrary);
// Removes the old service-mode AppID entry where present.
void RemoveServiceEntry();

// The proxy/stub library beside the program.
QString ProxyStubLibraryBeside(const QString &program);

} // namespace listener
