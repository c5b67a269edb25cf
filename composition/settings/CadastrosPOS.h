#pragma once
// The registrations the settings centre opens: POS terminals (TB_POS) and the
// card acquirers of those terminals (TB_ADQUIRENTE). New identifiers come from
// the generators GEN_POS and GEN_ADQUIRENTE, taken when the record is appended,
// and never collide with rows another terminal or the back office created
// (the generator is moved past the table's highest identifier). Rows are
// located by their key only.
//
// Each store takes one connection of its own from the factory on first use.
// Main thread. Database failures pass on as BancoDados::EBancoDados (a second
// POS with the same serial number is a unique violation).
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Composicao {

using TFabricaConexaoCentral = std::function<BancoDados::TConexao()>;

struct TTerminalPOS {
    int Id = 0;
    QString CNPJEmpresa;
    QString Descricao;
    QString NumeroSerie;
};

struct TAdquirentePOS {
    int Id = 0;
    int IdPOS = 0; // 0: none chosen
    QString Descricao;
    QString CNPJ;
    QString MerchantId;
};

// The first field an acquirer cannot be saved with: 1 name ("Informe o nome da
// adquirente."), 2 CNPJ ("Informe um CNPJ valido com 14 digitos."), 3 POS
// terminal; 0 and an empty message when it can be saved.
int CampoInvalidoAdquirente(const TAdquirentePOS& adquirente, QString& mensagem);

class TCadastroPOS {
public:
    explicit TCadastroPOS(TFabricaConexaoCentral fabrica);
    ~TCadastroPOS();

    std::vector<TTerminalPOS> ListarTerminais();
    std::vector<TAdquirentePOS> ListarAdquirentes();
    int NovoIdTerminal();
    int NovoIdAdquirente();
    // Inserts (novo) or updates by key; an update that finds no row raises EInvalidOpException.
    void GravarTerminal(const TTerminalPOS& terminal, bool novo);
    void GravarAdquirente(const TAdquirentePOS& adquirente, bool novo);
    void ExcluirTerminal(int id);
    void ExcluirAdquirente(int id);

private:
    BancoDados::TConexao& Conexao();
    int NovoId(const QString& gerador, const QString& tabela, const QString& coluna);

    TFabricaConexaoCentral FFabrica;
    std::optional<BancoDados::TConexao> FConexao;
};

} // namespace Kestro::PDV::Composicao
