#pragma once
// Orders closed in the back office (TB_PEDIDO) copied once into local DAVs
// (TB_DAV, TB_DAV_ITEM): each order locked, written in a local transaction
// and marked SINCRONIZADO only afterwards, so that an interrupted run is
// completed by the next one and no order is copied twice. Also the mapping
// of the back office's product rate codes.
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"

namespace Kestro::PDV::Fiscal {
class TControleInEx;
}

namespace Kestro::PDV::Retaguarda {

struct TAliquotaProdutoImportada {
    QString Tipo;
    double Valor = 0;
};

struct TRTCCadastroProdutoImportado {
    QString Classificacao;
    double CBS = 0;
    double IBSMunicipal = 0;
    double IBSUF = 0;
};

// SITUACAO "F", SINCRONIZADO "N" and IF_CUPOMFISCAL 0.
[[nodiscard]] bool PedidoElegivelDAV(const QString& situacao, const QString& sincronizado, int ifCupomFiscal);
// "" stays ""; first character F/I/N gives FF/II/NN; others trimmed.
[[nodiscard]] QString CodigoAliquotaImportada(const QString& codigo);
// "T" and "S" carry a percentage.
[[nodiscard]] bool AliquotaComValor(const QString& tipo);
[[nodiscard]] TAliquotaProdutoImportada CriarAliquotaProdutoImportada(const QString& codigo,
                                                                      const std::function<double()>& lerValor);
// Empty classification: "000001", CBS 0.9, IBS 0 (municipal) and 0.1 (state).
[[nodiscard]] TRTCCadastroProdutoImportado NormalizarCadastroRTCImportado(const TRTCCadastroProdutoImportado& cadastro);

// Imports every eligible order, in ID order; the first error stops the run
// and is raised (the orders before it stay imported).
// EArgumentException "A carga de DAV exige conexoes local e retaguarda
// independentes."; EInvalidOpException "A carga de DAV exige conexoes sem
// transacao ativa."; EDatabaseError "Nao foi possivel ler o pedido %d.",
// "O DAV %d existente esta sem itens. Confira a carga antes de repetir.",
// "O pedido %d esta sem itens para carregar no DAV.". With `controle`, each
// DAV and its items are added to the row-count control of TB_DAV and
// TB_DAV_ITEM in the transaction that writes them.
void CarregarPedidosRetaguarda(BancoDados::TConexao* local, BancoDados::TConexao* retaguarda,
                               const Fiscal::TControleInEx* controle = nullptr);

// Nothing unless the back-office integration is on; otherwise two fresh
// connections for the import.
void AtualizarPedidosDAV(bool integracaoRetaguarda, const BancoDados::TParametrosConexao& local,
                         const BancoDados::TParametrosConexao& retaguarda,
                         const Fiscal::TControleInEx* controle = nullptr);

// The DAVs released for the checkout in the period (every situation 'L'
// with goods), after the pending back-office orders were imported; errors
// wrapped as "Ocorreu o seguinte erro durante a abertura do DAV: %s".
[[nodiscard]] QList<BancoDados::TRegistro> AbrirDAVsLiberados(bool integracaoRetaguarda,
                                                              const BancoDados::TParametrosConexao& local,
                                                              const BancoDados::TParametrosConexao& retaguarda,
                                                              const QDate& inicio, const QDate& fim,
                                                              const Fiscal::TControleInEx* controle = nullptr);

} // namespace Kestro::PDV::Retaguarda
