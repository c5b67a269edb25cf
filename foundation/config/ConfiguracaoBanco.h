#pragma once
// The rows of one terminal in TB_PDV_CONFIGURACAO:
//   ID_TERMINAL (1..999), GRUPO (upper case, <= 40), CHAVE (upper case, <= 64),
//   TIPO (one letter), VALOR (<= 2048), REVISAO (+1 on every change), ALTERADO_EM.
// Every value is checked before it is used; writes compare the stored text and
// touch a row only when the value changes.
//
// Thread: the caller's (the connection is not shared between threads).
// Raises EArgumentException / EInvalidOpException with the store's messages
// and Kestro::BancoDados::EBancoDados for database failures.
#include <QHash>
#include <QString>
#include <vector>

#include "foundation/config/CatalogoConfiguracao.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Configuracao {

class TConfiguracaoBancoPDV {
public:
    // EArgumentNilException "Conexao" without a connection; EArgumentException
    // "Terminal de configuracao invalido" outside 1..999. The connection is not owned.
    TConfiguracaoBancoPDV(BancoDados::TConexao* conexao, int terminal);

    int Terminal() const { return FTerminal; }

    // Every row of the terminal as "GRUPO|CHAVE" -> VALOR (replacing `destino`).
    void Carregar(QHash<QString, QString>& destino) const;
    // The stored value, `padrao` without a row; EInvalidOpException
    // "Tipo persistido de configuracao divergente" when the row has another type.
    QString Ler(const QString& grupo, const QString& chave, QChar tipo, const QString& padrao) const;
    // (CHAVE, TIPO, VALOR) of one group.
    std::vector<TValorConfiguracaoPDV> LerGrupo(const QString& grupo) const;
    // All values in one transaction of its own; `somenteAusentes` keeps rows that
    // exist (also those another process creates meanwhile). Rolls back on any error.
    void GravarLote(const std::vector<TValorConfiguracaoPDV>& valores, bool somenteAusentes);
    // Inside the caller's active transaction of this connection
    // (EInvalidOpException "Transacao da central nao iniciada" otherwise).
    void GravarNaTransacao(BancoDados::TTransacao& transacao, const std::vector<TValorConfiguracaoPDV>& valores);

private:
    void ExigirConexao(bool semTransacao) const;
    void Gravar(BancoDados::TTransacao& transacao, const std::vector<TValorConfiguracaoPDV>& valores, bool somenteAusentes);

    BancoDados::TConexao* FConexao;
    int FTerminal;
};

} // namespace Kestro::PDV::Configuracao
