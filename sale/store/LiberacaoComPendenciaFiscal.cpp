/*
 * Confirms that a concluded sale has exactly one fiscal pendency on its terminal, and separately
 * runs a short chain of optional steps. Conferir tests its arguments, reads the link through
 * LerVinculoFiscal and returns silently on success; every other outcome is an exception with a
 * message for the operator.
 */
#include "sale/store/LiberacaoComPendenciaFiscal.h"

#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Caixa {

using namespace BancoDados;

TVinculoFiscalParaLiberacao LerVinculoFiscal(TConexao& conexao, const QString& venda, int terminal) {
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    // The left join keeps a sale that has no pendency, which then reads as an empty one. Two rows
    // are enough to show that the link is not unique.
    TResultado r = tx.Consultar(QStringLiteral("select first 2 V.ESTADO, P.ID as PENDENCIA from TB_PDV_VENDA V "
                                               "left join TB_PDV_FISCAL_PENDENCIA P on P.ID_VENDA = V.ID "
                                               "where V.ID = :V and V.TERMINAL = :T"),
                                {{"V", venda}, {"T", terminal}});
    TVinculoFiscalParaLiberacao vinculo;
    if (r.Proximo()) {
        vinculo.VendaConcluida = r.Texto("ESTADO") == u"CONCLUIDA";
        vinculo.Pendencia = r.Texto("PENDENCIA");
        vinculo.Multiplo = r.Proximo();
    }
    r.Fechar();
    tx.Desfazer();
    return vinculo;
}

void Conferir(TConexao* conexao, const QString& venda, int terminal) {
    // The null test comes before the connection is used. An open transaction is refused because
    // LerVinculoFiscal starts its own.
    if (venda.isEmpty() || terminal <= 0 || !conexao || !conexao->Aberta() || conexao->EmTransacao())
        throw Kestro::Exception(QStringLiteral("Aguarde a gravacao da venda e do pagamento antes de continuar."));
    const TVinculoFiscalParaLiberacao v = LerVinculoFiscal(*conexao, venda, terminal);
    if (v.VendaConcluida && !v.Pendencia.isEmpty() && !v.Multiplo) return;
    if (v.VendaConcluida && !v.Pendencia.isEmpty())
        throw Kestro::Exception(QStringLiteral("Vinculo da pendencia fiscal exige conferencia."));
    throw Kestro::Exception(QStringLiteral("Venda concluida e pendencia fiscal nao confirmadas neste terminal."));
}

// Runs the steps in order and skips empty ones; an exception in one keeps the later ones from
// running.
void ContinuarCaixaComPendencia(const std::function<void()>& primeiro, const std::function<void()>& segundo,
                                const std::function<void()>& terceiro) {
    if (primeiro) primeiro();
    if (segundo) segundo();
    if (terceiro) terceiro();
}

} // namespace Kestro::PDV::Caixa
