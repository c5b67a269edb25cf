#pragma once
// Offline contingency periods of each issuer, environment and series
// (TB_PDV_CONTINGENCIA and its open-period row TB_PDV_CONTINGENCIA_ATIVA):
// open a period, tell whether the next document must be issued offline
// (with one normal try every 30 seconds of the database clock), close it;
// and the terminal's manual offline mode.
//
// Every operation runs in a read committed, no-wait transaction of its own
// that first locks the number counter of the identity, so contingency
// decisions and numbering are serialised across processes; a concurrent
// holder makes the call fail at once with the database's lock error.
//
// Thread: the connection's. Blocks on the database. Raises EDocumentoFiscal
// with the messages below and BancoDados::EBancoDados.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {

// An open period; an empty ID means none.
struct TPeriodoContingencia {
    QString ID;
    QString Motivo;
    QDateTime Inicio;
};

class TContingenciaFiscalFireDAC {
public:
    // EArgumentNilException "Conexao" without a connection (not owned).
    explicit TContingenciaFiscalFireDAC(std::shared_ptr<BancoDados::TConexao> conexao);

    // The open period, created when none is open (the first reason and start
    // stay). "UF, terminal ou motivo de contingencia invalidos" for a state
    // without known rules, a terminal below 1 or a reason under 15 characters.
    TPeriodoContingencia Ativar(const QString& cnpj, int ambiente, int serie, int terminal,
                                const QString& unidadeFederativa, const QString& motivo);
    // True when the next document must be issued offline; `periodo` is the
    // open period (empty when none) whatever the answer.
    [[nodiscard]] bool UsarOffline(const QString& cnpj, int ambiente, int serie, TPeriodoContingencia& periodo);
    // Closes the period when it is the open one; an empty identifier does nothing.
    void Encerrar(const QString& idPeriodo);

    // Seconds during which new documents go offline before a normal try.
    static constexpr int SegundosVerificacao = 30;

private:
    template <typename F>
    auto EmTransacaoPropria(F&& acao);

    std::shared_ptr<BancoDados::TConexao> FConexao;
};

// What the terminal's manual offline mode needs of its emission context.
struct TNumeracaoTerminalNFCe {
    QString CNPJ; // digits only
    QString UF;
    int Ambiente = 0;
    int Serie = 0;
    int UltimoNumero = 0; // the last number configured for the terminal
};

// The operator switched the manual offline mode: seeds the counter with the
// larger of the configured last number and the highest NFC-e number of the
// series in the legacy coupons, then opens the period ("Entrada manual em
// contingencia NFC-e pelo operador <n>") or closes the open one.
void InicializarNumeracaoNFCe(const std::shared_ptr<BancoDados::TConexao>& conexao, IArmazenamentoFiscal& armazenamento,
                              const TNumeracaoTerminalNFCe& contexto, bool offline,
                              const std::function<int()>& operador, const std::function<int()>& terminal);

} // namespace Kestro::PDV::Fiscal
