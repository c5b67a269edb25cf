#pragma once
// TImpressaoDAVFireDAC: the DAV print store on TB_PDV_DAV_IMPRESSAO (one row
// per terminal and DAV). Preparar, Reservar and Concluir run in a
// transaction of their own (read committed, no lock wait: a row another
// process holds fails at once with the database's lock error).
#include <memory>

#include "cash/ImpressaoDAV.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Caixa {

class TImpressaoDAVFireDAC final : public IArmazenamentoImpressaoDAV {
public:
    // EArgumentNilException "Conexao".
    explicit TImpressaoDAVFireDAC(std::shared_ptr<BancoDados::TConexao> Conexao);

    TImpressaoDAV Preparar(int Terminal, int DAV, const QString& Texto) override;
    // EArgumentException "Impressao DAV nao preparada"; EInvalidOpException
    // "Texto do DAV diverge da assinatura" for a text changed outside.
    TImpressaoDAV Carregar(int Terminal, int DAV) override;
    bool Reservar(int Terminal, int DAV, int Operador, bool Copia, QString& Token) override;
    void Concluir(int Terminal, int DAV, const QString& Token, bool Sucesso, const QString& Erro) override;

    // The row's state, or an empty text when the DAV was never prepared here.
    static QString ConsultarEstado(BancoDados::TConexao& Conexao, int Terminal, int DAV);
    // Every print the terminal's previous copy was making ("IMPRIMINDO"),
    // once the instance lock proves that copy dead: uncertain at once (its
    // bytes may have left), so the supervisor's explicit copy is allowed
    // without waiting for the reservation to lapse; how many.
    int ExpirarReservasInstanciaAnterior(int Terminal);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

} // namespace Kestro::PDV::Caixa
