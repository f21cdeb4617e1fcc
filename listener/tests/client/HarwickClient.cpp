// A client of the listener in a process of its own, for the tests: activates CoHarwick and runs
// commands read from standard input, answering one line per command ("ok <value>" or
// "fail <hresult>"):
//   create | status | start <port> | stop <end sessions> | release | exit

#include "Com.h"
#include "Harwick.h"
#include "HarwickIdentity.h"

#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    CoInitialize();
    {
        ComPtr<IHarwick> listener;
        std::string line;
        while (std::getline(std::cin, line)) {
            const auto space = line.find(' ');
            const std::string command = line.substr(0, space);
            const long argument = space == std::string::npos ? 0 : std::stol(line.substr(space + 1));
            HRESULT hr = S_OK;
            long value = 0;
            if (command == "exit")
                break;
            if (command == "create") {
                listener = nullptr;
                hr = CoCreateInstance(listener::CLSID_CoHarwick, nullptr, CLSCTX_LOCAL_SERVER, IHarwick::Iid,
                                      listener.OutVoid());
            } else if (!listener) {
                hr = E_POINTER;
            } else if (command == "status") {
                HarwickStatus status{};
                hr = listener->GetStatus(&status);
                value = status;
            } else if (command == "start") {
                TBstr address(QStringLiteral("127.0.0.1"));
                hr = listener->Start(LONG(argument), address.Get(), GUID_NULL, 0);
            } else if (command == "stop") {
                hr = listener->Stop(LONG(argument));
            } else if (command == "release") {
                listener = nullptr;
            } else {
                hr = E_INVALIDARG;
            }
            if (SUCCEEDED(hr))
                std::printf("ok %ld\n", value);
            else
                std::printf("fail %08X\n", unsigned(hr));
            std::fflush(stdout);
        }
    }
    CoUninitialize();
    return 0;
}
