#pragma once
// The management (non-fiscal) print of a DAV: an "ORÇAMENTO" in the receipt
// printer's tag language, printed once; only a print known to have completed
// marks the DAV as printed.
#include <QList>
#include <QLocale>
#include <QString>
#include <functional>

#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"

namespace Kestro::PDV::Vendas {

// The receipt text from the DAV header (VW_DAV), its items (VW_DAV_ITEM) and
// the company row (TB_EMPRESA), for `colunas` printer columns; numbers and
// dates in the regional settings of `local`.
[[nodiscard]] QString TextoDAVGerencial(const BancoDados::TRegistro& dav, const QList<BancoDados::TRegistro>& itens,
                                        const BancoDados::TRegistro& empresa, int colunas, const QLocale& local);

// Prints through the cash register's DAV print (answers the print's state)
// and marks TB_DAV as printed by terminal `lerTerminal()`. Nothing for a DAV
// already printed. EDatabaseError "Numero do DAV \"%13.13d\" não encontrado no
// Banco de Dados"; EInvalidOpException "Impressao do DAV pendente ou incerta;
// confira o papel e use copia explicita"; EDatabaseError "DAV impresso;
// atualizacao do cadastro pendente. Retome sem repetir a impressao".
using TImprimirDAVCaixa = std::function<QString(int dav, const QString& texto, bool copia)>;
void DAV_ImprimirGerencial(BancoDados::TConexao& local, int id, bool reimpressao, const std::function<int()>& lerColunas,
                           const std::function<int()>& lerTerminal, const TImprimirDAVCaixa& imprimir,
                           const QLocale& regional = QLocale(QLocale::Portuguese, QLocale::Brazil));

} // namespace Kestro::PDV::Vendas
