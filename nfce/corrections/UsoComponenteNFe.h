#pragma once
// The one guard for every use of the terminal's interactive NF-e component
// (emission, offline sending, examinations and corrections share it): only
// on the interface thread, never while another fiscal or bank operation
// holds it, so that a correction cannot clear the document being sent. The
// guard holds its own flag for its lifetime and, on every exit, clears the
// component's documents before releasing it.
#include <QString>
#include <functional>

namespace Kestro::PDV::Fiscal::Correcoes {

// The data module's busy flags.
struct TOcupacaoComponenteNFe {
    bool EmitindoComercial = false;
    bool EnviandoOffline = false;
    bool ProcessandoSiTef = false;

    bool Ocupado() const { return EmitindoComercial || EnviandoOffline || ProcessandoSiTef; }
};

enum class TUsoNFe { unEmissaoComercial, unEnvioOffline };
using enum TUsoNFe;

struct TMensagensUsoNFe {
    QString ForaDaInterface = QStringLiteral("Correcao exige thread da interface");
    QString Ocupado = QStringLiteral("Aguarde o processamento fiscal em andamento");
};

class TUsoComponenteNFe {
public:
    // EDocumentoFiscal off the interface thread or while any flag is set.
    TUsoComponenteNFe(TOcupacaoComponenteNFe& ocupacao, TUsoNFe uso, std::function<void()> limparDocumentos,
                      const TMensagensUsoNFe& mensagens = {});
    ~TUsoComponenteNFe();
    TUsoComponenteNFe(const TUsoComponenteNFe&) = delete;
    TUsoComponenteNFe& operator=(const TUsoComponenteNFe&) = delete;

    // The same checks without taking the component (examinations that only read).
    static void Exigir(const TOcupacaoComponenteNFe& ocupacao, const TMensagensUsoNFe& mensagens = {});

private:
    bool& FFlag;
    std::function<void()> FLimpar;
};

} // namespace Kestro::PDV::Fiscal::Correcoes
